#pragma once
// What a window showed, in order ("status.caption=...", "total.max=5", "taskbar.value=3/10").
// When a GuiThread is given, an event from any other thread is a test failure.
#include <mutex>
#include <string>
#include <vector>

class GuiThread;

class EventLog
{
public:
    explicit EventLog(const GuiThread* gui = nullptr) : gui(gui) {}
    void Add(const std::string& event);
    std::vector<std::string> Events() const;
    void Clear();
    // Events whose text starts with prefix.
    std::vector<std::string> With(const std::string& prefix) const;

private:
    const GuiThread* gui;
    mutable std::mutex mutex;
    std::vector<std::string> events;
};
