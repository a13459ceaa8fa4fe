#pragma once
// A real second "GUI" thread for the dispatcher: Synchronize posts and waits, Queue posts.
// Installed as the process dispatcher for its lifetime; checks that controls are only touched there.
#include "platform/Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class GuiThread : public platform::IDispatcher
{
public:
    GuiThread();
    ~GuiThread() override;

    void Synchronize(const std::function<void()>& fn) override;
    void Queue(std::function<void()> fn) override;
    // Runs everything queued so far and waits for it.
    void Drain();
    bool IsGuiThread() const { return std::this_thread::get_id() == worker.get_id(); }

private:
    void Loop();
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread worker;
};
