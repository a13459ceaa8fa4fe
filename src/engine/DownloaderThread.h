#pragma once
// One update run on a background thread: manifest, self-replacement, local check, downloads,
// state file, final steps. Constructed and destroyed on the GUI thread; Execute runs on the
// update thread and changes the window only through Synchronize (ApplyStatus, ApplyButtons).
// The steps of the run (transfer, local check, batch download, self-replacement) are free
// functions in their own files that work on this object's fields.
#include "PendingStatus.h"
#include "file_utils.h"
#include "platform/Controls.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/Thread.h"

#include <bzlib.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Files above this compressed size are fetched first and one by one.
constexpr int64_t kBigFileThreshold = 9437184;

struct DownloadSettings
{
    std::u16string address; // must end with "/"
    std::u16string gamePath;
    bool fullCheck = false;
    platform::ILabel* statusLabel = nullptr;
    platform::ILabel* transferLabel = nullptr;
    platform::ILabel* speedLabel = nullptr;
    platform::IProgressBar* fileBar = nullptr;
    platform::IProgressBar* totalBar = nullptr;
    platform::IButton* startButton = nullptr;
    platform::IButton* checkButton = nullptr;
    platform::TStringList* strings = nullptr;
};

struct CurlCleanup
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct Md5Free
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Md5Context = std::unique_ptr<EVP_MD_CTX, Md5Free>;

class TDownloaderThread : public platform::TThread
{
public:
    TDownloaderThread(bool createSuspended, const DownloadSettings& settings, platform::ITaskbarList3** taskbar,
                      double* savedTimestamp);
    ~TDownloaderThread() override;

    // Fields of the run, in the order the run's record gives them.
    DownloadSettings params;
    platform::ITaskbarList3** taskbar;
    double* savedTimestamp;
    int64_t sampleTime = 0;
    int64_t nowTime = 0;
    int64_t tickFrequency = 0;
    bool finished = false;
    File* currentFile = nullptr; // into the run's list; unset while the manifest is fetched
    int lastBzResult = 0;
    platform::FileHandle file;
    std::string objectUrl;
    std::string manifestBody;
    int64_t received = 0;
    int64_t toFetch = 0;
    int64_t receivedAtSample = 0;
    PendingStatus status;
    bool hashMismatch = false;

    // One of each per run (runs never overlap): the shared transfer handle, the decompressor
    // stream, the MD5 context and the last text reply of the server.
    CurlHandle curl;
    bz_stream strm{};
    bool strmActive = false; // strm is initialised and must be ended
    Md5Context md5;
    std::u16string serverMessage;
    // An exception raised inside a transfer callback; the request's caller rethrows it, since no
    // exception may cross the transfer library.
    std::exception_ptr callbackError;

    // Update-thread helpers for the reporting rule: index and label visibility reach the GUI
    // thread before the ApplyStatus that follows them.
    void SetStatusIndex(int index);
    void SetTransferLabelsVisible(bool visible);
    void SyncApplyStatus();
    void SyncApplyButtons();
    std::u16string LangString(int n) const;

    // The run itself; public so tests can run it on the calling thread.
    void Execute() override;

private:
    void FailurePath(const std::u16string& message);
    void FinalSteps();
};

// Files above the big-file threshold to the front, in their order; the rest follow as the swaps
// leave them, the end marker last.
void MoveBigFilesFirst(std::vector<File>& list);
// The greatest timestamp of the list (the end marker takes part with 0); none for an empty list.
std::optional<double> NewestTimestamp(const std::vector<File>& list);

// The speed text of a rate in bytes per second ("%.0f B/s", "%.0f KB/s", "%.1f MB/s").
std::u16string SpeedText(double bytesPerSecond);

// Manifest transfer callbacks (libcurl, update thread).
size_t ReadManifestHeader(char* line, size_t size, size_t count, void* thread);
size_t WriteManifestData(char* data, size_t size, size_t count, void* thread);
