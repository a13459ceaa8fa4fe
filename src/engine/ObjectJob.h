#pragma once
// One listed file whose whole object has arrived: a decoder thread decodes it, hashes the output
// and writes it to a temporary file; the update thread then judges the outcome in list order (the
// message boxes, the commit) and drops the job. A job touches neither the window nor the list.
// Anything but a clean decode (a damaged object, a stream that ends before or after its bytes, an
// output longer than listed, a failed write) is not judged here: the single pass decodes the same
// bytes again and tells the user what it always told.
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
        Redo,         // anything else in decoding or writing
        Unsafe,       // the path leaves the installation: nothing was created
        CreateFailed, // error holds the code
    };

    // file: the output of the list's first file, made on the update thread as output; otherwise
    // null, and the job makes its output itself.
    ObjectJob(File* entry, std::unique_ptr<platform::StagedFile> file, std::u16string output);

    // Decoder thread.
    void Run();

    File* const entry;
    const bool first;
    const std::u16string output;
    std::string bytes; // the compressed object, filled before Run
    int64_t at = 0;    // body bytes received before its first one

    Outcome outcome = Outcome::Redo;
    Md5Value digest{};
    int error = 0;
    std::unique_ptr<platform::StagedFile> file; // the temporary output, until committed or dropped
    DecodePool::Ticket ticket;

private:
    bool Decode();
};
