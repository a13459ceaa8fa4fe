#pragma once
// A real second "GUI" thread for the dispatcher, installed as the process dispatcher for its
// lifetime. Synchronize (the test's own calls) posts and waits.
#include "platform/Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class GuiThread : public platform::IDispatcher
{
public:
    GuiThread();
    ~GuiThread() override;

    bool IsGuiThread() const override { return std::this_thread::get_id() == worker.get_id(); }
    void Post(std::function<void()> fn) override;
    // Runs fn on the GUI thread and waits for it.
    void Synchronize(const std::function<void()>& fn) { platform::Synchronize(fn); }
    // Runs everything queued so far and waits for it.
    void Drain();
    // Keeps the GUI thread busy, as a window slow to paint would, until the returned object goes.
    [[nodiscard]] std::shared_ptr<void> Hold();

private:
    void Loop();
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread worker;
};
