#include "ObjectJob.h"

#include "Bzip2Stream.h"
#include "Manifest.h"
#include "Receiver.h"
#include "file_utils.h"

#include <vector>

ObjectJob::ObjectJob(File* entry, bool first, std::unique_ptr<platform::StagedFile> file, std::u16string output)
    : entry(entry), first(first), output(std::move(output)), file(std::move(file))
{
}

void ObjectJob::Run()
{
    try {
        if (!first) {
            if (!IsSafeRelativePath(entry->path)) {
                outcome = Outcome::Unsafe;
                return;
            }
            file = std::make_unique<platform::StagedFile>();
            if (!file->Create(output, error)) {
                outcome = Outcome::CreateFailed;
                return;
            }
        }
        if (!Decode() && outcome != Outcome::TooLong && outcome != Outcome::WriteFailed)
            outcome = Outcome::Redo;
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
    stream.SetInput(bytes.data(), bytes.size());
    int64_t produced = 0;
    for (;;) {
        size_t k = 0;
        const Bzip2Stream::Result result = stream.Decode(buffer.data(), buffer.size(), k);
        if (result != Bzip2Stream::Result::Ok && result != Bzip2Stream::Result::StreamEnd)
            return false;
        produced += static_cast<int64_t>(k);
        if (entry->length >= 0 && produced > entry->length) {
            file->Discard();
            outcome = Outcome::TooLong;
            return false;
        }
        md5.Add(buffer.data(), k);
        if (!file->Write(buffer.data(), k, written, error)) {
            chunk = k;
            outcome = Outcome::WriteFailed;
            return false;
        }
        if (result == Bzip2Stream::Result::StreamEnd) {
            // Bytes after the end mean the listed size is not this object's: the single pass
            // decides what they are.
            if (stream.InputLeft() != 0 || !md5.Finish(digest))
                return false;
            outcome = Outcome::Decoded;
            return true;
        }
        if (stream.InputLeft() == 0 && k == 0)
            return false; // the object stops short of its end
    }
}
