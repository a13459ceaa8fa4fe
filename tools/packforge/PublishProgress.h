#pragma once
// The one-line progress bar of `packforge publish` on standard error, redrawn in place a few times a
// second while a phase runs; on a stream that is not a terminal only the phase's closing line shows.
// Add and FileDone may be called from any worker thread; Begin and End from the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace packforge {

class PublishProgress
{
public:
    PublishProgress(std::ostream& stream, bool interactive) : stream(stream), interactive(interactive) {}
    ~PublishProgress() { End(); }
    PublishProgress(const PublishProgress&) = delete;
    PublishProgress& operator=(const PublishProgress&) = delete;

    void Begin(std::string label, uint64_t totalBytes, size_t totalFiles);
    void Add(uint64_t bytes) { doneBytes += bytes; }
    void FileDone() { ++doneFiles; }
    void End();

private:
    void Draw(bool final);
    void Loop();

    std::ostream& stream;
    bool interactive;
    std::string label;
    uint64_t totalBytes = 0;
    size_t totalFiles = 0;
    std::atomic<uint64_t> doneBytes{0};
    std::atomic<size_t> doneFiles{0};
    std::chrono::steady_clock::time_point start;
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    std::thread drawer;
};

} // namespace packforge
