#pragma once
// Everything an update run needs from a window, as recording doubles on a real second GUI
// thread: labels, bars, buttons, taskbar, the English string list, a message recorder.
#include "DownloaderThread.h"
#include "GuiThread.h"
#include "MessageRecorder.h"
#include "RecordingControls.h"
#include "platform/StringList.h"

#include <memory>
#include <string>

// The first language's strings 0..12.
std::vector<std::u16string> EnglishStrings();

class RunHarness
{
public:
    RunHarness();
    ~RunHarness();

    DownloadSettings Settings(const std::string& address, bool fullCheck = false);
    // Creates the run suspended, starts it and waits (with a deadline) until Execute returned.
    // False when it did not end in time.
    bool Run(const std::string& address, bool fullCheck = false, int timeoutSeconds = 120);
    std::unique_ptr<TDownloaderThread> thread;

    GuiThread gui;
    EventLog log{&gui};
    MessageRecorder messages;
    RecordingLabel status{log, "status"};
    RecordingLabel transfer{log, "transfer"};
    RecordingLabel speed{log, "speed"};
    RecordingProgressBar fileBar{log, "file"};
    RecordingProgressBar totalBar{log, "total"};
    RecordingButton start{log, "start"};
    RecordingButton check{log, "check"};
    RecordingTaskbar taskbarImpl{log};
    platform::ITaskbarList3* taskbar = &taskbarImpl;
    platform::TStringList strings;
    double savedTimestamp = 0;
};
