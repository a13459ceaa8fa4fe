#pragma once
// One update run on a background thread: manifest, self-replacement, local check, downloads,
// state file, final steps. Constructed and destroyed on the GUI thread; Execute runs on the
// update thread and changes the window only through its reporter.
#include "DownloadSettings.h"
#include "Receiver.h"
#include "Reporter.h"
#include "Request.h"
#include "platform/Thread.h"

#include <memory>
#include <string>

class TDownloaderThread : public platform::TThread
{
public:
    // settings.window must outlive the thread; savedTimestamp is the process-wide value.
    TDownloaderThread(bool createSuspended, const DownloadSettings& settings, double* savedTimestamp);
    ~TDownloaderThread() override;

    DownloadSettings params;
    double* savedTimestamp;
    bool finished = false;
    std::string manifestBody;

    // The run's parts: what it shows, what receives the objects, and the shared transfer handle
    // (made when the run starts, gone after its final steps).
    TransferLibrary library;
    RunReporter report;
    FileReceiver receiver;
    std::unique_ptr<Request> request;

    // The run itself; public so tests can run it on the calling thread.
    void Execute() override;

private:
    void FinalSteps();
};
