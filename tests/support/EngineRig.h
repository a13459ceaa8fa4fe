#pragma once
// An update run in a test: the headless window, touched only on a real second GUI thread and
// recording every change in log, a message recorder, and an update thread made over them
// (suspended; a test either calls its steps directly on the thread's parts or runs it whole).
// Declared in the order that lets the thread go first and the GUI thread drain before the window
// goes.
#include "EventLog.h"
#include "GuiThread.h"
#include "HeadlessWindow.h"
#include "MessageRecorder.h"

#include "DownloaderThread.h"

#include <memory>
#include <string>
#include <vector>

class EngineRig
{
public:
    explicit EngineRig(std::u16string address = u"http://127.0.0.1:9/", bool fullCheck = false,
                       std::u16string gamePath = u"game.exe");
    ~EngineRig();

    DownloadSettings Settings(std::u16string address, bool fullCheck = false, std::u16string gamePath = u"game.exe");
    // The update thread, created suspended.
    TDownloaderThread& Thread() { return *thread; }
    // Its parts, for tests of one step. Request() is a transfer handle made for the test.
    RunReporter& Report() { return thread->report; }
    FileReceiver& Receiver() { return thread->receiver; }
    Request& SharedRequest() { return request; }
    // The steps on the thread's parts and the rig's transfer handle; toFetch is the list's sum.
    // Each returns once the window shows what the step reported.
    bool DownloadFiles(std::vector<File>& list);
    int ReplaceSelf(const File& selfEntry, bool signedList = false);
    int64_t CheckLocalFiles(std::vector<File>& list, bool quick, double savedTimestamp, unsigned workers = 0);
    // Replaces the thread (for a new run with other settings).
    void NewThread(std::u16string address, bool fullCheck, std::u16string gamePath = u"game.exe");

    // Starts the run and waits for it with a deadline; false when it did not end in time.
    bool RunAndWait(int seconds = 60);
    // A new run against address, started and waited for.
    bool Run(const std::string& address, bool fullCheck = false, int seconds = 120);

    std::vector<std::string> Texts() const;    // message box texts, in order
    std::vector<std::string> Captions() const; // message box captions, in order

    GuiThread gui;
    EventLog log{&gui};
    HeadlessWindow window{[this](const std::string& event) { log.Add(event); }};
    HeadlessWindow::Label& status = window.status;
    HeadlessWindow::Label& transfer = window.transfer;
    HeadlessWindow::Label& speed = window.speed;
    HeadlessWindow::Bar& fileBar = window.fileBar;
    HeadlessWindow::Bar& totalBar = window.totalBar;
    HeadlessWindow::Button& start = window.start;
    HeadlessWindow::Button& check = window.check;
    MessageRecorder messages;
    double savedTimestamp = 0;

private:
    Request request;
    std::unique_ptr<TDownloaderThread> thread;

public:
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;
};

// Test data helpers.
std::string Md5Hex(const std::string& content);
std::string Bzip2(const std::string& content);
// A listed file whose object is the bzip2 of content; size is the object's size unless given.
File EntryFor(const std::u16string& path, const std::string& content, int64_t size = -1);
