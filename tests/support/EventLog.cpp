/*
 * Keeps events in one list under a mutex, so one thread can add while another reads; readers get
 * copies. An event from the wrong thread fails the test but is still recorded.
 */
#include "EventLog.h"

#include "GuiThread.h"

#include <gtest/gtest.h>

void EventLog::Add(const std::string& event)
{
    if (gui && !gui->IsGuiThread())
        ADD_FAILURE() << "window touched outside the GUI thread: " << event;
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
    // rfind from position 0 can match only at the start.
    for (const auto& e : events)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}
