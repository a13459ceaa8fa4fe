#pragma once
// A window for the update engine in tests: recording labels, bars, buttons and taskbar that may
// only be touched on a real second GUI thread, the English interface strings, a message recorder,
// and an update thread made over them (suspended; a test either calls its steps directly or starts
// it). Declared in the order that lets the thread go first and the GUI thread drain before the
// controls go.
#include "GuiThread.h"
#include "MessageRecorder.h"
#include "RecordingControls.h"

#include "DownloaderThread.h"
#include "platform/StringList.h"

#include <memory>
#include <string>
#include <vector>

class EngineRig
{
public:
    explicit EngineRig(std::u16string address = u"http://127.0.0.1:9/", bool fullCheck = false,
                       std::u16string gamePath = u"game.exe");
    ~EngineRig();

    // The update thread, created suspended with a transfer handle of its own.
    TDownloaderThread& Thread() { return *thread; }
    // Replaces the thread (for a new run with other settings).
    void NewThread(std::u16string address, bool fullCheck, std::u16string gamePath = u"game.exe");

    // Starts the run and waits for it with a deadline; false when it did not end in time.
    bool RunAndWait(int seconds = 60);

    std::vector<std::string> Texts() const;    // message box texts, in order
    std::vector<std::string> Captions() const; // message box captions, in order

    EventLog log;
    RecordingLabel status{log, "status"};
    RecordingLabel transfer{log, "transfer"};
    RecordingLabel speed{log, "speed"};
    RecordingProgressBar fileBar{log, "file"};
    RecordingProgressBar totalBar{log, "total"};
    RecordingButton startButton{log, "start"};
    RecordingButton checkButton{log, "check"};
    RecordingTaskbar taskbarControl{log};
    platform::ITaskbarList3* taskbar = &taskbarControl;
    platform::TStringList strings;
    MessageRecorder messages;
    double savedTimestamp = 0;

private:
    GuiThread gui;
    std::unique_ptr<TDownloaderThread> thread;

public:
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;
};

// The English strings 0 to 12 of the interface.
std::vector<std::u16string> EnglishStrings();

// Test data helpers.
std::string Md5Hex(const std::string& content);
std::string Bzip2(const std::string& content);
// A listed file whose object is the bzip2 of content; size is the object's size unless given.
File EntryFor(const std::u16string& path, const std::string& content, int64_t size = -1);
