#include "Receiver.h"

#include "Assert.h"
#include "BlockDecoder.h"
#include "DecodePool.h"
#include "ObjectJob.h"
#include "Manifest.h"
#include "Notices.h"
#include "Reporter.h"
#include "platform/DiskSpace.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr char kUnit[] = "Units\\DownloaderThread";

std::u16string Decimal(long long value)
{
    return platform::FromUtf8(std::to_string(value));
}

void ShowTooLong(const File& entry)
{
    platform::ShowMessage(entry.path + u"\n\nThe file decodes to more than the " + Decimal(entry.length) +
                              u" bytes the update list gives.",
                          kUnableToDownload, platform::MsgIcon::Error);
}

// A full disk is said in plain words before the figures of the write.
void ShowWriteFailed(const RunReporter& report, size_t written, size_t size, int error)
{
    const std::u16string figures = u"n = " + Decimal(static_cast<long long>(written)) +
                                   u", sizeof(buffer) - strm.avail_out = " + Decimal(static_cast<long long>(size));
    platform::ShowMessage(platform::IsDiskFull(error) ? NoticeText(report, Notice::DiskFull) + u"\n\n" + figures
                                                      : figures,
                          Decimal(error), platform::MsgIcon::Error);
}

// Targets refused for a link or a special file get a box naming them; other failures keep the box
// they always had (caption empty: the path as its text).
void ShowCreateError(const std::u16string& output, const std::u16string& text, int error)
{
    if (error == platform::kRefusedTarget)
        platform::ShowMessage(u"Refused to write " + output + u"\n\n" + platform::FileErrorText(error),
                              kUnableToDownload, platform::MsgIcon::Error);
    else if (text.empty())
        platform::ShowMessage(output, Decimal(error), platform::MsgIcon::None);
    else
        platform::ShowMessage(text, Decimal(error), platform::MsgIcon::Error);
}

} // namespace

// The manifest reader already drops such entries; this keeps a list built any other way from
// writing outside the installation folder.
bool FileReceiver::RefuseUnsafePath(const std::u16string& path)
{
    if (IsSafeRelativePath(path))
        return false;
    platform::ShowMessage(u"Refused to write outside the installation folder: " + path, kUnableToDownload,
                          platform::MsgIcon::Error);
    return true;
}

FileReceiver::FileReceiver(RunReporter& report) : report(report) {}

FileReceiver::~FileReceiver()
{
    DropJobs();
}

void FileReceiver::Begin(File* first, int64_t fetch)
{
    currentFile = first;
    toFetch = fetch;
    received = 0;
    hashMismatch = false;
    headOpen = true;
}

void FileReceiver::End()
{
    currentFile = nullptr;
    file.Discard();
    DropJobs();
    cutting = splitting = false;
}

void FileReceiver::CloseOutput()
{
    file.Discard();
    DropJobs();
}

bool FileReceiver::EndedAt(const File* expected) const
{
    if (cutting && !singlePass)
        return currentFile == expected && cutter.Cut() == 0 && pending.empty();
    if (splitting && !singlePass && blocks)
        return false;
    // A cut or empty body, or one carrying more than was asked for, leaves the list elsewhere.
    return currentFile == expected && !(stream.Active() && stream.TotalIn() != 0);
}

void FileReceiver::StartObject()
{
    md5.Start();
    produced = 0;
    UNIT_ASSERT(stream.Start(), kUnit, __LINE__);
}

bool FileReceiver::WriteOutput(const char* data, size_t size)
{
    produced += static_cast<int64_t>(size);
    if (currentFile->length >= 0 && produced > currentFile->length) {
        // A bomb or an endless object: nothing of it is kept.
        file.Discard();
        ShowTooLong(*currentFile);
        return false;
    }
    md5.Add(data, size);
    size_t written = 0;
    int error = 0;
    if (file.Write(data, size, written, error))
        return true;
    ShowWriteFailed(report, written, size, error);
    return false;
}

// The first data of a list (or of a repeated request that starts before any file data came).
bool FileReceiver::OpenFirstOutput()
{
    std::u16string output;
    if (!OpenFirst(file, output))
        return false;
    StartObject();
    return true;
}

bool FileReceiver::OpenFirst(platform::StagedFile& target, std::u16string& output)
{
    File& entry = *currentFile;
    target.Discard();
    if (RefuseUnsafePath(entry.path))
        return false;
    output = entry.path;
    // The launcher cannot overwrite itself while it runs: its new copy goes beside it.
    if (entry.path == platform::ExtractFileName(platform::ExecutablePath()))
        output += u".new";
    if (!CreateOutput(target, output, report.LangString(11)))
        return false;

    report.SetStatus(-4, entry.path);
    report.SetTransferLabelsVisible(true);
    report.Pending().SetFilePosition(0).SetFileMax(entry.size).SetSpeedText(u"");
    report.Apply();
    return true;
}

// Opens the temporary output of a file.
bool FileReceiver::CreateOutput(platform::StagedFile& target, const std::u16string& output,
                                const std::u16string& text)
{
    int error = 0;
    if (target.Create(output, error))
        return true;
    ShowCreateError(output, text, error);
    return false;
}

// The compressed bytes of one object never pass the size the list gives for it.
bool FileReceiver::WithinBounds()
{
    if (currentFile->size <= 0 || stream.TotalIn() <= currentFile->size)
        return true;
    file.Discard();
    return false;
}

// A complete file: in place of its target when its digest matches. Moves on to the next entry
// that has a size; false when the request must stop.
bool FileReceiver::PutInPlace(platform::StagedFile& output, const Md5Value& digest)
{
    if (digest != currentFile->hash) {
        // The old file stays; the saved timestamp is kept so that the next run looks again.
        output.Discard();
        hashMismatch = true;
        platform::ShowMessage(u"Hashes mismatch!", currentFile->path, platform::MsgIcon::Error);
    } else {
        int error = 0;
        if (!output.Commit(error)) {
            platform::ShowMessage(currentFile->path + u"\n\n" + platform::FileErrorText(error), Decimal(error),
                                  platform::MsgIcon::Error);
            return false;
        }
    }
    do
        ++currentFile;
    while (currentFile->size == 0 && !currentFile->path.empty());
    return true;
}

// A decoded object, in list order: what the single pass would have shown at its end.
FileReceiver::Settled FileReceiver::Settle(ObjectJob& done)
{
    currentFile = done.entry;
    switch (done.outcome) {
    case ObjectJob::Outcome::Unsafe:
        RefuseUnsafePath(done.entry->path);
        StopInChunkOf(lastEnd.get(), lastAt); // the single pass opens it where the one before ends
        return Settled::Stop;
    case ObjectJob::Outcome::CreateFailed:
        ShowCreateError(done.output, done.first ? report.LangString(11) : u"", done.error);
        StopInChunkOf(lastEnd.get(), lastAt);
        return Settled::Stop;
    case ObjectJob::Outcome::Redo:
        return Settled::Redo; // the single pass opens it again, and names it once it did
    case ObjectJob::Outcome::Decoded:
        break;
    }
    if (!headOpen)
        ShowHead();
    if (PutInPlace(*done.file, done.digest))
        return Settled::Next;
    StopInChunkOf(done.spans.empty() ? nullptr : done.spans.back().chunk.get(), done.at);
    return Settled::Stop;
}

// At the end of an object's stream: the file is complete. False when the request must stop.
bool FileReceiver::FinishFile()
{
    Md5Value digest{};
    UNIT_ASSERT(md5.Finish(digest), kUnit, __LINE__);
    stream.End();
    return PutInPlace(file, digest) && OpenNext();
}

// After a complete file: opens the next one, if any.
bool FileReceiver::OpenNext()
{
    File& next = *currentFile;
    if (next.path.empty())
        return true; // the end marker: any input left goes to the ended stream and fails there

    if (RefuseUnsafePath(next.path))
        return false;
    if (!CreateOutput(file, next.path, u""))
        return false;
    StartObject();
    report.Pending().SetStatusText(StatusText(report.LangString(4), next.path)).SetFilePosition(0).SetFileMax(next.size);
    return true;
}

size_t FileReceiver::WriteFileData(const char* data, size_t n)
{
    if (cutting && !singlePass)
        return CutFileData(data, n);
    if (splitting && !singlePass)
        return SplitFileData(data, n);
    if (received == 0 && !OpenFirstOutput())
        return 0;
    if (!Decode(data, n, 0))
        return 0;
    received += static_cast<int64_t>(n);
    report.TransferProgress(received, toFetch, stream.TotalIn());
    return n;
}

bool FileReceiver::Decode(const char* data, size_t n, size_t start)
{
    char buffer[kTransferBufferSize];
    stream.SetInput(data + start, n - start);
    while (stream.InputLeft() > 0) {
        const size_t inputLeft = stream.InputLeft();
        size_t k = 0;
        lastBzResult = stream.Decode(buffer, sizeof buffer, k);
        if (lastBzResult == Bzip2Stream::Result::Ok) {
            if (!WithinBounds() || !WriteOutput(buffer, k))
                return false;
            continue;
        }
        if (lastBzResult == Bzip2Stream::Result::StreamEnd) {
            if (!WithinBounds() || !WriteOutput(buffer, k))
                return false;
            // The rest of the chunk, if any, begins the next object.
            const char* rest = stream.NextInput();
            const size_t restSize = stream.InputLeft();
            if (!FinishFile())
                return false;
            stream.SetInput(rest, restSize);
            continue;
        }
        if (lastBzResult == Bzip2Stream::Result::NotBzip2) {
            // A text reply of the server. The open file and its digest stay for a repeated request.
            serverMessage = platform::FromAnsi(std::string_view(data, n));
            if (!stream.Start())
                throw platform::Exception("309");
            received += static_cast<int64_t>(n - inputLeft);
            return false;
        }
        file.Discard();
        stream.End();
        platform::ShowMessage(platform::FromAnsi(std::string_view(data, n)), u"BZ_Error: " + Decimal(stream.Code()),
                              platform::MsgIcon::None);
        return false;
    }
    return true;
}
