#include "ObjectJob.h"

#include "Bzip2Stream.h"
#include "Manifest.h"
#include "Receiver.h"
#include "file_utils.h"

#include <vector>

ObjectJob::ObjectJob(File* entry, bool first, std::unique_ptr<platform::StagedFile> file, std::u16string output)
    : entry(entry), first(first), output(std::move(output)), file(std::move(file)), opened(first)
{
}

void ObjectJob::Open()
{
    openTried = true;
    if (!IsSafeRelativePath(entry->path)) {
        outcome = Outcome::Unsafe;
        return;
    }
    file = std::make_unique<platform::StagedFile>();
    if (!file->Create(output, error)) {
        outcome = Outcome::CreateFailed;
        return;
    }
    opened.store(true, std::memory_order_release);
}

void ObjectJob::Run()
{
    try {
        if (!openTried && !opened.load(std::memory_order_relaxed))
            Open();
        if (!opened.load(std::memory_order_relaxed))
            return; // outcome says why
        outcome = Decode() ? Outcome::Decoded : Outcome::Redo;
    } catch (...) {
        // No exception leaves a decoder thread; the single pass meets the same trouble and says so.
        outcome = Outcome::Redo;
    }
}

bool ObjectJob::Decode()
{
    Bzip2Stream stream;
    Md5Digest md5;
    if (!stream.Start())
        return false;
    md5.Start();
    std::vector<char> buffer(kTransferBufferSize);
    int64_t produced = 0;
    size_t next = 0;
    for (;;) {
        if (stream.InputLeft() == 0 && next < spans.size()) {
            stream.SetInput(spans[next].chunk->bytes.data() + spans[next].offset, spans[next].size);
            ++next;
        }
        size_t k = 0;
        const Bzip2Stream::Result result = stream.Decode(buffer.data(), buffer.size(), k);
        if (result != Bzip2Stream::Result::Ok && result != Bzip2Stream::Result::StreamEnd)
            return false;
        produced += static_cast<int64_t>(k);
        if (entry->length >= 0 && produced > entry->length)
            return false;
        md5.Add(buffer.data(), k);
        size_t written = 0;
        if (!file->Write(buffer.data(), k, written, error))
            return false;
        if (result == Bzip2Stream::Result::StreamEnd) {
            // Bytes after the end mean the listed size is not this object's: the single pass
            // decides what they are.
            return stream.InputLeft() == 0 && next == spans.size() && md5.Finish(digest);
        }
        if (stream.InputLeft() == 0 && next == spans.size() && k == 0)
            return false; // the object stops short of its end
    }
}
