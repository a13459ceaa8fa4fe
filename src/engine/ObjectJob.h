#pragma once
// One listed file whose whole object has arrived: a decoder thread decodes it, hashes the output
// and writes it to a temporary file; the update thread then judges the outcome in list order (the
// message boxes, the commit) and drops the job. A job touches neither the window nor the list.
// Any decoding trouble (a damaged block, a stream that ends before or after the listed size) is
// not judged here: the update thread decodes those bytes again on its own single pass, which
// tells the user exactly what it always told.
#include "DecodePool.h"
#include "Md5.h"
#include "platform/Files.h"

#include <cstdint>
#include <memory>
#include <string>

struct File;

class ObjectJob
{
public:
    enum class Outcome
    {
        Decoded,      // the stream ended exactly at the end of the bytes; digest holds its MD5
        Redo,         // anything unexpected in the compressed bytes
        Unsafe,       // the path leaves the installation: nothing was created
        CreateFailed, // error holds the code
        TooLong,      // the output passed the listed plain length; nothing is kept
        WriteFailed,  // written, chunk and error tell what the file took
    };

    // first: the first file of a list, whose output the update thread has created already (output
    // is the name it wrote to). Otherwise the job creates output itself.
    ObjectJob(File* entry, bool first, std::unique_ptr<platform::StagedFile> file, std::u16string output);

    // Decoder thread.
    void Run();

    File* const entry;
    const bool first;
    const std::u16string output;
    std::string bytes; // the compressed object, filled by the update thread before Run

    Outcome outcome = Outcome::Redo;
    Md5Value digest{};
    int error = 0;
    size_t written = 0, chunk = 0;
    std::unique_ptr<platform::StagedFile> file; // the temporary output, until committed or dropped
    DecodePool::Ticket ticket;

private:
    bool Decode();
};
