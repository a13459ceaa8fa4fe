#pragma once
// Plain recording implementations of the window's controls. Each call is appended to a shared
// log ("status.caption=...", "total.max=5", "taskbar.value=3/10") so tests can check order.
// When a GuiThread is given, a call from any other thread is a test failure.
#include "platform/Controls.h"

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

class RecordingLabel : public platform::ILabel
{
public:
    RecordingLabel(EventLog& log, std::string name) : log(log), name(std::move(name)) {}
    void SetCaption(const std::u16string& c) override;
    std::u16string Caption() const override { return caption; }
    void SetVisible(bool v) override;
    bool Visible() const override { return visible; }
    int Tag() const override { return tag; }
    void SetTag(int t) override;

    std::u16string caption;
    bool visible = false;
    int tag = 0;

private:
    EventLog& log;
    std::string name;
};

class RecordingProgressBar : public platform::IProgressBar
{
public:
    RecordingProgressBar(EventLog& log, std::string name) : log(log), name(std::move(name)) {}
    int64_t Position() const override { return position; }
    int64_t Max() const override { return max; }
    void SetPosition(int64_t p) override;
    void SetMax(int64_t m) override;

    int64_t position = 0;
    int64_t max = 100;

private:
    EventLog& log;
    std::string name;
};

class RecordingButton : public platform::IButton
{
public:
    RecordingButton(EventLog& log, std::string name) : log(log), name(std::move(name)) {}
    void SetEnabled(bool e) override;
    bool Enabled() const override { return enabled; }

    bool enabled = true;

private:
    EventLog& log;
    std::string name;
};

class RecordingTaskbar : public platform::ITaskbarList3
{
public:
    explicit RecordingTaskbar(EventLog& log) : log(log) {}
    void SetProgressValue(uint64_t completed, uint64_t total) override;
    void SetProgressState(platform::TBPFLAG state) override;

private:
    EventLog& log;
};
