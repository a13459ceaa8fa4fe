#pragma once
// Which listed files are already current on disk. CheckLocalFiles runs on the update thread and
// blocks while a pool of TCheckerThread workers (one per logical processor) takes the entries one
// at a time under a shared mutex; a worker marks a current entry by setting its size to 0. The
// workers never wait for the GUI thread: each leaves the index it took with the reporter, which
// shows the latest one once per frame.
#include "Md5.h"
#include "file_utils.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class RunReporter;

class TCheckerThread : public platform::TThread
{
public:
    TCheckerThread(bool createSuspended, RunReporter* report, std::mutex* lock, int32_t* nextIndex,
                   std::vector<File>* files, int32_t quick, double savedTimestamp);
    ~TCheckerThread() override;

    int32_t quick;         // 1 = quick check, 0 = full check
    double savedTimestamp; // newest timestamp of the last successful run
    std::vector<File>* files;
    int32_t* nextIndex;
    std::mutex* lock; // guards *nextIndex
    RunReporter* report;
    std::atomic<int64_t> position{0}; // index of the entry taken last

protected:
    void Execute() override;

private:
    void Check();

    Md5Digest md5; // reused for every file this worker hashes
};

// Reduces list to the files to fetch (critical entries first, current ones removed, the end
// marker appended unless nothing is left) and returns the sum of their sizes. Returns 0 at once,
// list unchanged, when the run has been asked to stop. Entries the manifest gives no size are
// neither checked nor fetched; one warning names them. workers 0: one per logical processor.
int64_t CheckLocalFiles(RunReporter& report, const platform::TThread& run, std::vector<File>& list, bool quick,
                        double savedTimestamp, unsigned workers = 0);
