#include "BatchDownload.h"

#include "Assert.h"
#include "DownloaderThread.h"
#include "Manifest.h"
#include "Transfer.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <bzlib.h>

#include <set>

namespace {

constexpr char16_t kUnableCaption[] = u"Unable to download...";

void RethrowCallbackError(TDownloaderThread* t)
{
    if (t->callbackError) {
        std::exception_ptr error = t->callbackError;
        t->callbackError = nullptr;
        std::rethrow_exception(error);
    }
}

// After a request that the transfer library reported as complete: the body must have ended
// exactly at the end of the last object asked for. A cut or empty body, or one carrying more
// than was asked for, leaves the list elsewhere and must not count as success.
bool EndedAt(TDownloaderThread* t, const File* expected)
{
    if (t->currentFile != expected)
        return false;
    const bool nextStreamStarted = t->strmActive && (t->strm.total_in_lo32 != 0 || t->strm.total_in_hi32 != 0);
    return !nextStreamStarted;
}

bool Fail(TDownloaderThread* t, const std::u16string& text)
{
    t->file.Close();
    t->SetStatusIndex(3);
    platform::ShowMessage(text, kUnableCaption, platform::MsgIcon::Error);
    t->status.SetStatusText(t->LangString(3));
    t->SyncApplyStatus();
    return false;
}

void CreateGameFolder(TDownloaderThread* t)
{
    const std::u16string folder = platform::ExtractFilePath(t->params.gamePath);
    bool ok = folder.empty() || IsSafeRelativePath(folder);
    const std::u16string base = platform::ExecutableFolder();
    for (size_t pos = 0; ok && (pos = folder.find_first_of(u"\\/", pos)) != std::u16string::npos; ++pos) {
        const std::u16string path = base + folder.substr(0, pos);
        int error = 0;
        if (!platform::DirectoryExists(path) && !platform::CreateDirectory(path, error))
            ok = false;
    }
    if (!ok)
        platform::ShowMessage(u"Nie utworzono dla run_custom", u"", platform::MsgIcon::Error);
}

std::string Escape(CURL* handle, const std::string& bytes)
{
    char* escaped = curl_easy_escape(handle, bytes.data(), static_cast<int>(bytes.size()));
    std::string text = escaped ? escaped : "";
    curl_free(escaped);
    return text;
}

} // namespace

std::string CompressText(const std::string& text, size_t length, int blockSize, int verbosity, int workFactor)
{
    // The bound bzip2 documents for buffer-to-buffer compression.
    unsigned outLength = static_cast<unsigned>(length * 1.01 + 1.0) + 600;
    std::string out(outLength, '\0');
    const int result = BZ2_bzBuffToBuffCompress(out.data(), &outLength, const_cast<char*>(text.data()),
                                                static_cast<unsigned>(length), blockSize, verbosity, workFactor);
    UNIT_ASSERT(result == BZ_OK, "Units\\DownloaderThread", __LINE__);
    out.resize(outLength);
    return out;
}

void CreateFolders(const std::vector<File>& list)
{
    // Ordinal order of UTF-16 units puts a folder before its subfolders.
    std::set<std::u16string> folders;
    for (const File& entry : list) {
        if (!IsSafeRelativePath(entry.path)) {
            platform::ShowMessage(u"Refused to create a folder outside the installation folder: " + entry.path,
                                  kUnableCaption, platform::MsgIcon::Error);
            continue;
        }
        const std::u16string& path = entry.path;
        for (size_t pos = 0; (pos = path.find_first_of(u"\\/", pos)) != std::u16string::npos; ++pos)
            folders.insert(path.substr(0, pos));
    }
    for (const std::u16string& folder : folders) {
        int error = 0;
        if (!platform::DirectoryExists(folder) && !platform::CreateDirectory(folder, error))
            platform::ShowMessage(folder, platform::FromUtf8(std::to_string(error)), platform::MsgIcon::None);
    }
}

bool DownloadFiles(TDownloaderThread* t, std::vector<File>& list)
{
    t->hashMismatch = false;
    CreateFolders(list);
    if (list.empty()) {
        t->SetStatusIndex(7);
        t->status.SetStatusText(t->LangString(7));
        t->SyncApplyStatus();
        return true;
    }
    CreateGameFolder(t);
    platform::Synchronize([t] {
        if (t->taskbar && *t->taskbar)
            (*t->taskbar)->SetProgressState(platform::TBPF_NORMAL);
    });

    t->currentFile = list.data();
    t->received = 0;
    t->status.SetTotalPosition(0).SetTotalMax(t->toFetch);
    t->SyncApplyStatus();
    CURL* curl = t->curl.get();
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFileData);
    t->sampleTime = platform::QueryPerformanceCounter();

    // Big files, one GET each; the list has them first.
    while (t->currentFile->size > kBigFileThreshold) {
        File* const entry = t->currentFile;
        t->lastBzResult = BZ_OK;
        const CURLcode result = FetchObject(t);
        RethrowCallbackError(t);
        if (result != CURLE_OK || !EndedAt(t, entry + 1))
            return Fail(t, entry->path);
    }

    t->objectUrl = platform::ToAnsi(t->params.address) + "download.php";
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFileData);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, t->objectUrl.c_str());
    LimitStall(curl);

    const int64_t n = static_cast<int64_t>(list.size());
    std::u16string retriedPath;
    std::string names;
    std::string body; // the transfer library reads it during the request, it does not copy it
    int64_t batchSize = 0;
    for (int64_t i = t->currentFile - list.data();; ++i) {
        if (i >= n - 1) {
            t->SetStatusIndex(6);
            t->status.SetStatusText(t->LangString(6));
            t->SyncApplyStatus();
            return true;
        }
        batchSize += list[i].size;
        names += WideToUtf8(list[i].path) + ".bz2*";
        // The entry that takes the batch over the limit still belongs to it.
        if (batchSize <= kBatchLimit && i != n - 2)
            continue;

        names.pop_back();
        body = "files=" + Escape(curl, CompressText(names, names.size(), 9, 0, 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        t->lastBzResult = BZ_OK;
        const CURLcode result = curl_easy_perform(curl);
        RethrowCallbackError(t);
        batchSize = 0;
        names.clear();

        if (result == CURLE_OK) {
            if (!EndedAt(t, &list[i + 1]))
                return Fail(t, t->currentFile->path);
            continue;
        }
        if (t->lastBzResult == BZ_DATA_ERROR_MAGIC && t->currentFile->path != retriedPath) {
            // The server answered with text; once more from the file it came at.
            retriedPath = t->currentFile->path;
            i = (t->currentFile - list.data()) - 1;
            continue;
        }
        std::u16string& message = t->serverMessage;
        if (message.compare(0, 7, u"Missing") == 0)
            message = message.size() > 12 ? message.substr(8, message.size() - 12) : std::u16string();
        return Fail(t, message + u"\n" + t->LangString(12));
    }
}
