#pragma once
// How an update run sees its window: the few things it shows (status line, the two transfer
// labels, two bars, the Start and Full check buttons, the taskbar progress) and the strings of the
// active language. Each host implements it once; tests, the benchmark and the fuzz targets share
// one headless implementation.
//
// Every method but LangString runs on the GUI thread only: the run reaches them through the
// dispatcher (Synchronize, or Queue from the checker threads). LangString is read on the update
// thread; the window's string list guards itself.
#include <cstdint>
#include <string>

// String n from here on is a notice of the run (a box's text): the notices are a block of their own
// in the string tables, from the language's base + kNoticeStrings, so that the status strings keep
// their block.
constexpr int kNoticeStrings = 20;

enum class RunLabel
{
    Status,   // lblStatus
    Transfer, // downloadStatus: "5 MB of 20 MB (27%)"
    Speed,    // speedStatus
};

enum class RunBar
{
    File,  // file_progress
    Total, // total_progress
};

enum class TaskbarState
{
    NoProgress,
    Normal,
};

class IRunWindow
{
public:
    virtual ~IRunWindow() = default;

    // The status index, kept with the status label (n: string n; -n: string n followed by a path;
    // 0: none). A language switch composes the status line again from it.
    virtual void SetStatusIndex(int index) = 0;
    virtual void SetCaption(RunLabel label, const std::u16string& text) = 0;
    virtual void SetLabelVisible(RunLabel label, bool visible) = 0;

    virtual void SetBarPosition(RunBar bar, int64_t position) = 0;
    virtual void SetBarMax(RunBar bar, int64_t max) = 0;
    // Read on the GUI thread like the rest: while the run's changes are applied, and as the run
    // is made.
    virtual int64_t BarMax(RunBar bar) const = 0;

    // Start, then Full check.
    virtual void SetButtonsEnabled(bool enabled) = 0;

    // The taskbar button's progress; nothing when the desktop has none.
    virtual void SetTaskbarState(TaskbarState state) = 0;
    virtual void SetTaskbarValue(uint64_t completed, uint64_t total) = 0;

    // What is set between these is one frame: the window may draw it all at once, at its end.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}

    // String n of the active language (a notice for n >= kNoticeStrings; empty when the tables
    // carry no such notice). Any thread.
    virtual std::u16string LangString(int n) const = 0;
};
