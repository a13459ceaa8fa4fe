#include "SinglePass.h"

#include "Assert.h"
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

} // namespace

SinglePass::SinglePass(RunReporter& report) : report(report) {}

SinglePass::~SinglePass() = default;

// The manifest reader already drops such entries; this keeps a list built any other way from
// writing outside the installation folder.
bool SinglePass::RefuseUnsafePath(const std::u16string& path)
{
    if (IsSafeRelativePath(path))
        return false;
    platform::ShowMessage(u"Refused to write outside the installation folder: " + path, kUnableToDownload,
                          platform::MsgIcon::Error);
    return true;
}

// Targets refused for a link or a special file get a box naming them; other failures keep the box
// they always had (caption empty: the path as its text).
void SinglePass::ShowCreateError(const std::u16string& output, const std::u16string& text, int error)
{
    if (error == platform::kRefusedTarget)
        platform::ShowMessage(u"Refused to write " + output + u"\n\n" + platform::FileErrorText(error),
                              kUnableToDownload, platform::MsgIcon::Error);
    else if (text.empty())
        platform::ShowMessage(output, Decimal(error), platform::MsgIcon::None);
    else
        platform::ShowMessage(text, Decimal(error), platform::MsgIcon::Error);
}

void SinglePass::ShowDecodeError(const char* data, size_t size, int code)
{
    file.Discard();
    platform::ShowMessage(platform::FromAnsi(std::string_view(data, size)),
                          std::u16string(Describe(decoding).errorCaption) + Decimal(code), platform::MsgIcon::None);
}

void SinglePass::Begin(File* first, int64_t fetch)
{
    currentFile = first;
    toFetch = fetch;
    received = 0;
    hashMismatch = false;
}

void SinglePass::EndList()
{
    currentFile = nullptr;
    file.Discard();
}

bool SinglePass::EndedAt(const File* expected) const
{
    // A cut or empty body, or one carrying more than was asked for, leaves the list elsewhere.
    return currentFile == expected && !(decoder != nullptr && decoder->Active() && decoder->TotalIn() != 0);
}

void SinglePass::StartObject()
{
    md5.Start();
    produced = 0;
    decoding = currentFile->codec;
    decoder = &DecoderOf(decoding);
    UNIT_ASSERT(decoder->Start(), kUnit, __LINE__);
}

Decoder& SinglePass::DecoderOf(Codec codec)
{
    std::unique_ptr<Decoder>& slot = decoders[static_cast<size_t>(codec)];
    if (!slot)
        slot = Describe(codec).make();
    return *slot;
}

bool SinglePass::WriteOutput(const char* data, size_t size)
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

bool SinglePass::OpenFirstOutput()
{
    std::u16string output;
    if (!OpenFirst(file, output))
        return false;
    StartObject();
    return true;
}

bool SinglePass::OpenFirst(platform::StagedFile& target, std::u16string& output)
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

bool SinglePass::CreateOutput(platform::StagedFile& target, const std::u16string& output, const std::u16string& text)
{
    int error = 0;
    if (target.Create(output, error))
        return true;
    ShowCreateError(output, text, error);
    return false;
}

// The compressed bytes of one object never pass the size the list gives for it.
bool SinglePass::WithinBounds()
{
    if (currentFile->size <= 0 || decoder->TotalIn() <= currentFile->size)
        return true;
    file.Discard();
    return false;
}

bool SinglePass::PutInPlace(platform::StagedFile& output, const Md5Value& digest)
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

bool SinglePass::FinishFile()
{
    Md5Value digest{};
    UNIT_ASSERT(md5.Finish(digest), kUnit, __LINE__);
    decoder->End();
    return PutInPlace(file, digest) && OpenNext();
}

bool SinglePass::OpenNext()
{
    File& next = *currentFile;
    if (next.path.empty())
        return true; // the end marker: any input left goes to the ended stream and fails there
    if (RefuseUnsafePath(next.path) || !CreateOutput(file, next.path, u""))
        return false;
    StartObject();
    report.Pending()
        .SetStatusText(StatusText(report.LangString(4), next.path))
        .SetFilePosition(0)
        .SetFileMax(next.size);
    return true;
}

bool SinglePass::ResumeAt(File* entry, bool first, const std::u16string& output)
{
    currentFile = entry;
    file.Discard();
    if (entry->path.empty()) {
        if (decoder == nullptr)
            decoder = &DecoderOf(decoding);
        decoder->End(); // after the last object: anything more meets the ended stream
        return true;
    }
    if (!first)
        return OpenNext();
    // Its output was made, and its status shown, when its first bytes came.
    if (!CreateOutput(file, output, report.LangString(11)))
        return false;
    StartObject();
    return true;
}

void SinglePass::Progress(size_t n, int64_t fileIn)
{
    received += static_cast<int64_t>(n);
    report.TransferProgress(received, toFetch, fileIn);
}

size_t SinglePass::Feed(const char* data, size_t n)
{
    if (received == 0 && !OpenFirstOutput())
        return 0;
    if (!Decode(data, n, 0))
        return 0;
    Progress(n, decoder->TotalIn());
    return n;
}

bool SinglePass::Decode(const char* data, size_t n, size_t start)
{
    char buffer[kTransferBufferSize];
    decoder->Feed(data + start, n - start);
    // A full buffer may leave output in the decoder after the last input byte.
    for (size_t k = 0; decoder->InputLeft() > 0 || k == sizeof buffer;) {
        const size_t inputLeft = decoder->InputLeft();
        lastResult = decoder->Take(buffer, sizeof buffer, k);
        if (lastResult == Decoder::Result::Ok) {
            if (!WithinBounds() || !WriteOutput(buffer, k))
                return false;
            continue;
        }
        if (lastResult == Decoder::Result::StreamEnd) {
            if (!WithinBounds() || !WriteOutput(buffer, k))
                return false;
            const int stray = Describe(decoding).strayBytes;
            if (stray != 0 && currentFile->size > 0 && decoder->TotalIn() != currentFile->size) {
                decoder->End();
                ShowDecodeError(data, n, stray);
                return false;
            }
            // The rest of the chunk, if any, begins the next object.
            const size_t restSize = decoder->InputLeft();
            const char* rest = data + n - restSize;
            if (!FinishFile())
                return false;
            decoder->Feed(rest, restSize);
            k = 0;
            continue;
        }
        if (lastResult == Decoder::Result::Foreign) {
            // A text reply of the server. The open file and its digest stay for a repeated request.
            serverMessage = platform::FromAnsi(std::string_view(data, n));
            if (!decoder->Start())
                throw platform::Exception("309");
            received += static_cast<int64_t>(n - inputLeft);
            return false;
        }
        decoder->End();
        ShowDecodeError(data, n, decoder->Code());
        return false;
    }
    return true;
}
