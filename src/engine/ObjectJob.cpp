#include "ObjectJob.h"

#include "Decoder.h"
#include "Manifest.h"

#include <vector>

ObjectJob::ObjectJob(File* entry, std::unique_ptr<platform::StagedFile> file, std::u16string output)
    : entry(entry), first(file != nullptr), output(std::move(output)), file(std::move(file))
{
}

void ObjectJob::Run()
{
    try {
        if (!file) {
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
        outcome = Decode() ? Outcome::Decoded : Outcome::Redo;
    } catch (...) {
        // No exception leaves a decoder thread; the single pass meets the same trouble and says so.
        outcome = Outcome::Redo;
    }
}

bool ObjectJob::Decode()
{
    const std::unique_ptr<Decoder> decoder = Describe(entry->codec).make();
    Md5Digest md5;
    if (!decoder->Start())
        return false;
    md5.Start();
    std::vector<char> buffer(kTransferBufferSize);
    int64_t produced = 0;
    decoder->Feed(bytes.data(), bytes.size());
    for (;;) {
        size_t k = 0;
        const Decoder::Result result = decoder->Take(buffer.data(), buffer.size(), k);
        if (result != Decoder::Result::Ok && result != Decoder::Result::StreamEnd)
            return false;
        produced += static_cast<int64_t>(k);
        if (entry->length >= 0 && produced > entry->length)
            return false;
        md5.Add(buffer.data(), k);
        size_t written = 0;
        if (!file->Write(buffer.data(), k, written, error))
            return false;
        // Bytes after the end mean the listed size is not this object's: the single pass decides
        // what they are.
        if (result == Decoder::Result::StreamEnd)
            return decoder->InputLeft() == 0 && md5.Finish(digest);
        if (decoder->InputLeft() == 0 && k == 0)
            return false; // the object stops short of its end
    }
}
