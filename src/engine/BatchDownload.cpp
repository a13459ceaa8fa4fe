/*
 * Works through the list in two phases that share the receiver's currentFile as their cursor:
 * receiving moves it, and after each successful request it must stand exactly at the entry after
 * the last one asked for. Folders are made before the first request. Big objects go one by one,
 * then the batch loop starts at the index the cursor has reached and posts joined, compressed
 * names. In that loop only a text reply earns another try; other failures close the output and end
 * the run.
 */
#include "BatchDownload.h"

#include "Assert.h"
#include "FileList.h"
#include "Manifest.h"
#include "ObjectAddress.h"
#include "Receiver.h"
#include "Reporter.h"
#include "Request.h"
#include "ResumeFile.h"
#include "ResumedGet.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <bzlib.h>

#include <set>

namespace {

// Makes each prefix of the folder that ends before a separator, parents first, below the
// executable's folder. An unsafe path creates nothing, and the first failure ends the loop. Either
// one shows a box, but the download still goes on.
void CreateGameFolder(const std::u16string& gamePath)
{
    const std::u16string folder = platform::ExtractFilePath(gamePath);
    bool ok = folder.empty() || IsSafeRelativePath(folder);
    const std::u16string base = platform::ExecutableFolder();
    for (size_t pos = 0; ok && (pos = folder.find_first_of(u"\\/", pos)) != std::u16string::npos; ++pos) {
        const std::u16string path = base + folder.substr(0, pos);
        int error = 0;
        if (!platform::DirectoryExists(path) && !platform::CreateInstalledDirectory(path, error))
            ok = false;
    }
    if (!ok)
        platform::ShowMessage(u"Nie utworzono dla run_custom", u"", platform::MsgIcon::Error);
}

} // namespace

std::string CompressText(const std::string& text, size_t length, int blockSize, int verbosity, int workFactor)
{
    // The bound bzip2 documents for buffer-to-buffer compression.
    unsigned outLength = static_cast<unsigned>(length * 1.01 + 1.0) + 600;
    // For 1000 input bytes the capacity is 1011 + 600 = 1611. The call replaces outLength with the
    // size really written, and the resize below cuts the string to it.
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
                                  kUnableToDownload, platform::MsgIcon::Error);
            // Only the folders of this entry are skipped; it stays in the list.
            continue;
        }
        const std::u16string& path = entry.path;
        // The path a/b/c.bin adds a and a/b, never the file name itself. The set drops folders
        // that several files share.
        for (size_t pos = 0; (pos = path.find_first_of(u"\\/", pos)) != std::u16string::npos; ++pos)
            folders.insert(path.substr(0, pos));
    }
    for (const std::u16string& folder : folders) {
        int error = 0;
        if (!platform::DirectoryExists(folder) && !platform::CreateInstalledDirectory(folder, error))
            platform::ShowMessage(folder, platform::FromUtf8(std::to_string(error)), platform::MsgIcon::None);
    }
}

bool DownloadFiles(RunReporter& report, FileReceiver& receiver, Request& request, const DownloadJob& job,
                   std::vector<File>& list)
{
    receiver.Begin(list.data(), job.toFetch);
    // Comes before the empty-list return, so leftovers are also cleared when there is nothing to
    // fetch.
    RemoveResumeFilesNotIn(list);
    CreateFolders(list);
    if (list.empty()) {
        report.SetStatus(7);
        report.Apply();
        return true;
    }
    CreateGameFolder(job.gamePath);
    report.SetTaskbarState(TaskbarState::Normal);

    report.Pending().SetTotalPosition(0).SetTotalMax(job.toFetch);
    report.Apply();
    report.StartSampling();
    const auto receive = [&receiver](const char* data, size_t size) { return receiver.WriteFileData(data, size); };
    const auto fail = [&](const std::u16string& text) {
        receiver.CloseOutput();
        report.Fail(text);
        return false;
    };

    // Big files, one GET each on a handle of its own; the list has them first.
    while (receiver.currentFile->size > kBigFileThreshold) {
        // Kept because receiving moves currentFile; the check after the request compares against
        // entry + 1.
        File* const entry = receiver.currentFile;
        receiver.ClearResult();
        receiver.StartRequest(FileReceiver::Body::OneObject);
        Request single;
        // Blocks decoded while the reply pauses reach the disk without waiting for more of it.
        single.WhileWaiting([&receiver] { return receiver.WhileWaiting(); });
        RequestResult result =
            ResumedGet(single, receiver, *entry,
                       ObjectAddress(job.address, entry->path, ObjectForm::FileObject, entry->codec), receive);
        if (!receiver.FinishRequest())
            result.ok = false;
        if (!result.ok || !receiver.EndedAt(entry + 1))
            return fail(entry->path);
    }

    const std::string scriptAddress = platform::ToAnsi(job.address) + "download.php";
    const int64_t n = static_cast<int64_t>(list.size());
    std::u16string retriedPath;
    std::string names;
    int64_t batchSize = 0;
    int64_t batchNames = 0;
    // The last element is the end marker, so the last file is at n - 2. With three files n is 4:
    // index 2 closes the final batch and index 3 ends the loop.
    for (int64_t i = receiver.currentFile - list.data();; ++i) {
        if (i >= n - 1) {
            report.SetStatus(6);
            report.Apply();
            return true;
        }
        // Sizes of 10,000,000 and 9,000,000 add up to 19,000,000, past the limit, so both go out
        // in one batch.
        batchSize += list[i].size;
        ++batchNames;
        names += WideToUtf8(list[i].path);
        names += Describe(list[i].codec).suffix;
        names += '*';
        // The entry that takes the batch over the limit still belongs to it.
        if (batchSize <= kBatchLimit && batchNames < kBatchNameLimit && names.size() <= kBatchListLimit && i != n - 2)
            continue;

        // Drops the separator after the last name.
        names.pop_back();
        const std::string body = "files=" + PercentEncode(CompressText(names, names.size(), 9, 0, 0));
        receiver.ClearResult();
        receiver.StartRequest();
        RequestResult result = request.Post(scriptAddress, body, receive);
        // Objects still decoding are judged now; one that stopped the run fails the request.
        if (!receiver.FinishRequest())
            result.ok = false;
        // Reset before the outcome is looked at, because both the next batch and a retry start
        // collecting from nothing.
        batchSize = 0;
        batchNames = 0;
        names.clear();

        if (result.ok) {
            if (!receiver.EndedAt(&list[i + 1]))
                return fail(receiver.currentFile->path);
            continue;
        }
        if (receiver.TextReply() && receiver.currentFile->path != retriedPath) {
            // The server answered with text; once more from the file it came at.
            retriedPath = receiver.currentFile->path;
            // One less than the wanted index, since the loop's increment follows: a reply at index
            // 5 sets 4, and collecting resumes at 5. A second text reply at the same path fails
            // instead of looping.
            i = (receiver.currentFile - list.data()) - 1;
            continue;
        }
        std::u16string message = receiver.ServerMessage();
        // Cuts 8 units from the front and 4 from the end: a message of 20 units keeps units 8 to
        // 15, and one of 12 or fewer becomes empty.
        if (message.compare(0, 7, u"Missing") == 0)
            message = message.size() > 12 ? message.substr(8, message.size() - 12) : std::u16string();
        return fail(message + u"\n" + report.LangString(12));
    }
}
