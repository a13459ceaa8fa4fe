#include "DownloaderThread.h"

#include "Assert.h"
#include "BatchDownload.h"
#include "LocalCheck.h"
#include "Manifest.h"
#include "SelfReplace.h"
#include "StateFile.h"
#include "Transfer.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

std::u16string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return platform::FromUtf8(buffer);
}

} // namespace

void MoveBigFilesFirst(std::vector<File>& list)
{
    size_t i = 0;
    while (i < list.size() && list[i].size > kBigFileThreshold)
        ++i;
    for (size_t j = i + 1; j < list.size(); ++j)
        if (list[j].size > kBigFileThreshold)
            std::swap(list[i++], list[j]);
}

std::optional<double> NewestTimestamp(const std::vector<File>& list)
{
    if (list.empty())
        return std::nullopt;
    double newest = list.front().timestamp;
    for (const File& entry : list)
        if (entry.timestamp > newest)
            newest = entry.timestamp;
    return newest;
}

std::u16string SpeedText(double s)
{
    if (s < 1000)
        return Format("%.0f B/s", s);
    if (s < 1000000)
        return Format("%.0f KB/s", s * 0.001);
    return Format("%.1f MB/s", s * 0.000001);
}

TDownloaderThread::TDownloaderThread(bool createSuspended, const DownloadSettings& settings,
                                     platform::ITaskbarList3** taskbar, double* savedTimestamp)
    : TThread(createSuspended), params(settings), taskbar(taskbar), savedTimestamp(savedTimestamp)
{
    if (params.address.empty() || params.address.back() != u'/') {
        platform::ShowMessage(u"Address is not ending with \"/\"! (Did you use Packforge?)", u"Error",
                              platform::MsgIcon::Error);
        platform::ExitProcess(1);
    }
    UNIT_ASSERT(curl_global_init(CURL_GLOBAL_DEFAULT) == 0, "Units\\DownloaderThread", 373);
    tickFrequency = platform::QueryPerformanceFrequency();
    strm.bzalloc = nullptr;
    strm.bzfree = nullptr;
    strm.opaque = nullptr;
    StartIfRunning();
}

TDownloaderThread::~TDownloaderThread()
{
    TerminateAndWait();
    if (strmActive)
        BZ2_bzDecompressEnd(&strm);
    curl.reset();
    curl_global_cleanup();
}

void TDownloaderThread::SetStatusIndex(int index)
{
    platform::Synchronize([this, index] { params.statusLabel->SetTag(index); });
}

void TDownloaderThread::SetTransferLabelsVisible(bool visible)
{
    platform::Synchronize([this, visible] {
        params.transferLabel->SetVisible(visible);
        params.speedLabel->SetVisible(visible);
    });
}

void TDownloaderThread::SyncApplyStatus()
{
    platform::Synchronize([this] { ApplyStatus(this); });
}

void TDownloaderThread::SyncApplyButtons()
{
    platform::Synchronize([this] { ApplyButtons(this); });
}

std::u16string TDownloaderThread::LangString(int n) const
{
    return ::LangString(params.strings, n);
}

size_t ReadManifestHeader(char* line, size_t size, size_t count, void* context)
{
    auto* thread = static_cast<TDownloaderThread*>(context);
    const size_t n = size * count;
    std::string header(line, n);
    if (header.find("Content-Length:") != std::string::npos) {
        // A number that cannot be read leaves the bars as they are.
        long long length = 0;
        if (std::sscanf(header.c_str() + header.find(':') + 1, "%lld", &length) == 1) {
            thread->status.SetFilePosition(0).SetFileMax(length).SetTotalPosition(0).SetTotalMax(length);
            thread->SyncApplyStatus();
        }
    }
    return n;
}

size_t WriteManifestData(char* data, size_t size, size_t count, void* context)
{
    auto* thread = static_cast<TDownloaderThread*>(context);
    const size_t n = size * count;
    thread->manifestBody.append(data, n);
    const auto received = static_cast<int64_t>(thread->manifestBody.size());

    // The total is what the whole-run bar shows as its maximum at this moment.
    int64_t total = 0;
    platform::Synchronize([&] { total = thread->params.totalBar->Max(); });
    char text[128];
    std::snprintf(text, sizeof text, "%.1lf MB of %.1f MB", received * 0.000001, total * 0.000001);
    thread->status.SetTransferText(platform::FromUtf8(text));
    thread->status.SetFilePosition(received).SetTotalPosition(received);

    thread->nowTime = platform::QueryPerformanceCounter();
    const double seconds = double(thread->nowTime - thread->sampleTime) / double(thread->tickFrequency);
    thread->status.SetSpeedText(SpeedText(seconds > 0 ? received / seconds : 0));
    thread->SyncApplyStatus();
    return n;
}

void TDownloaderThread::Execute()
{
    try {
        curl.reset(curl_easy_init());
        if (!curl) {
            FailurePath(u"The transfer library could not start a transfer.");
            FinalSteps();
            return;
        }
        SetTransferLabelsVisible(true);
        finished = false;
        SyncApplyButtons();

        SetStatusIndex(8);
        status.SetStatusText(LangString(8));
        SyncApplyStatus();

        objectUrl = platform::ToAnsi(params.address + u"files.xml");
        manifestBody.clear();
        curl_easy_setopt(curl.get(), CURLOPT_URL, objectUrl.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteManifestData);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, ReadManifestHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, this);
        LimitStall(curl.get());

        platform::Synchronize([this] { params.speedLabel->SetVisible(true); });
        status.SetSpeedText(u"");
        SyncApplyStatus();

        sampleTime = platform::QueryPerformanceCounter();
        const CURLcode result = curl_easy_perform(curl.get());
        curl_easy_reset(curl.get());
        if (result != CURLE_OK) {
            FailurePath(platform::FromUtf8(objectUrl) + u"\n\n" + platform::FromUtf8(curl_easy_strerror(result)));
            FinalSteps();
            return;
        }

        status.SetStatusText(u"").SetSpeedText(u"");
        SetTransferLabelsVisible(false);
        SyncApplyStatus();

        FileSet files;
        File selfEntry;
        if (!ParseManifest(manifestBody, files, selfEntry)) {
            FinalSteps();
            return;
        }

        if (!selfEntry.path.empty()) {
            const int replaced = ReplaceSelf(this, selfEntry);
            if (replaced == 1)
                return; // the application is ending: no final steps
            if (replaced == -1) {
                FinalSteps();
                return;
            }
        }

        std::vector<File> list(files.begin(), files.end());
        files.clear();

        const bool quick = !params.fullCheck && *savedTimestamp != 0.0;
        CheckLocalFiles(this, list, quick, *savedTimestamp);
        if (Terminated()) {
            // The window is closing: an unchecked list must not be fetched, and nothing more is.
            FinalSteps();
            return;
        }

        MoveBigFilesFirst(list);
        const std::optional<double> newest = NewestTimestamp(list);

        if (!DownloadFiles(this, list))
            platform::ExitProcess(0);
        // A file whose digest did not match stays as written; keeping the saved timestamp makes
        // the next quick run look at it again.
        if (newest && *newest > *savedTimestamp && !hashMismatch) {
            WriteStateFile(params.gamePath, *newest);
            *savedTimestamp = *newest;
        }
        list.clear();
        FinalSteps();
    } catch (const std::exception& e) {
        // The run ends here without its final steps: the buttons stay disabled.
        platform::ShowException(e);
    }
}

void TDownloaderThread::FailurePath(const std::u16string& message)
{
    SetStatusIndex(3);
    platform::ShowMessage(message, u"Unable to download...", platform::MsgIcon::Error);
    status.SetStatusText(LangString(3));
    SyncApplyStatus();
}

void TDownloaderThread::FinalSteps()
{
    curl.reset();
    SetTransferLabelsVisible(false);
    status.SetFileMax(1).SetFilePosition(1).SetTotalMax(1).SetTotalPosition(1).SetTransferText(u"").SetSpeedText(u"");
    SyncApplyStatus();
    platform::Synchronize([this] {
        if (taskbar && *taskbar)
            (*taskbar)->SetProgressState(platform::TBPF_NOPROGRESS);
    });
    finished = true;
    SyncApplyButtons();
}
