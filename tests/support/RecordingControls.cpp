/*
 * Each control stores the new value in its own field and then appends a "name.property=value" line
 * to the EventLog it shares with the others, which puts the calls of all controls in one order.
 * The log has a mutex, so it can be read while controls are being called; the controls' fields
 * have none.
 */
#include "RecordingControls.h"

#include "GuiThread.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

void EventLog::Add(const std::string& event)
{
    // A call from the wrong thread fails the test without stopping it, and the event is still
    // logged. Without a GuiThread the check is skipped.
    if (gui && !gui->IsGuiThread())
        ADD_FAILURE() << "control touched outside the GUI thread: " << event;
    std::lock_guard lock(mutex);
    events.push_back(event);
}

std::vector<std::string> EventLog::Events() const
{
    std::lock_guard lock(mutex);
    return events;
}

void EventLog::Clear()
{
    std::lock_guard lock(mutex);
    events.clear();
}

std::vector<std::string> EventLog::With(const std::string& prefix) const
{
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    for (const auto& e : events)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

void RecordingLabel::SetCaption(const std::u16string& c)
{
    caption = c;
    log.Add(name + ".caption=" + platform::ToUtf8(c));
}

void RecordingLabel::SetVisible(bool v)
{
    visible = v;
    log.Add(name + ".visible=" + (v ? "1" : "0"));
}

void RecordingLabel::SetTag(int t)
{
    tag = t;
    log.Add(name + ".tag=" + std::to_string(t));
}

void RecordingProgressBar::SetPosition(int64_t p)
{
    position = p;
    log.Add(name + ".position=" + std::to_string(p));
}

void RecordingProgressBar::SetMax(int64_t m)
{
    max = m;
    log.Add(name + ".max=" + std::to_string(m));
}

void RecordingButton::SetEnabled(bool e)
{
    enabled = e;
    log.Add(name + ".enabled=" + (e ? "1" : "0"));
}

void RecordingTaskbar::SetProgressValue(uint64_t completed, uint64_t total)
{
    log.Add("taskbar.value=" + std::to_string(completed) + "/" + std::to_string(total));
}

void RecordingTaskbar::SetProgressState(platform::TBPFLAG state)
{
    log.Add("taskbar.state=" + std::to_string(static_cast<int>(state)));
}
