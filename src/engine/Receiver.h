#pragma once
// Receiving file objects: one pass over each reply body that decodes the bzip2 objects, hashes
// and writes each file, and opens the next listed file at each end of a stream, so one body may
// carry many objects. The receiver keeps the position in the list (currentFile), the output file,
// the decoder and the digest. A file is written under a temporary name and put in place only when
// its object ended and its digest matched; anything else removes the temporary file. An object
// whose compressed bytes pass the listed size, or whose output passes the listed plain length,
// stops the request. Update thread, inside a request.
#include "Bzip2Stream.h"
#include "Md5.h"
#include "file_utils.h"
#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>

class RunReporter;

// Output buffer of one WriteFileData call.
constexpr size_t kTransferBufferSize = 65536;

class FileReceiver
{
public:
    explicit FileReceiver(RunReporter& report);

    // A list to receive, from its first entry; it ends with the end marker and outlives the
    // receiving. Counting starts again: the first data opens the first file.
    void Begin(File* first, int64_t toFetch);
    // Forgets the list and closes the output.
    void End();

    // The body of an object request. Returns size when the chunk was handled, 0 to abort the
    // request (a message box has told the user, or NotBzip2() and ServerMessage() hold the
    // server's text reply).
    size_t WriteFileData(const char* data, size_t size);

    // After a request the transfer library reported as complete: the body ended exactly at the end
    // of the object before expected.
    bool EndedAt(const File* expected) const;
    // Drops the file being written; its target stays as it was.
    void CloseOutput() { file.Discard(); }
    bool OutputOpen() const { return file.IsOpen(); }

    File* currentFile = nullptr; // into the list; unset outside a list
    int64_t Received() const { return received; }
    bool NotBzip2() const { return lastBzResult == Bzip2Stream::Result::NotBzip2; }
    void ClearBzResult() { lastBzResult = Bzip2Stream::Result::Ok; }
    const std::u16string& ServerMessage() const { return serverMessage; }
    bool HashMismatch() const { return hashMismatch; }

private:
    bool OpenFirstOutput();
    bool FinishFile();
    bool CreateOutput(const std::u16string& output, const std::u16string& caption);
    bool WithinBounds();
    bool WriteOutput(const char* data, size_t size);
    void StartObject();

    RunReporter& report;
    platform::StagedFile file;
    Bzip2Stream stream;
    Md5Digest md5;
    Bzip2Stream::Result lastBzResult = Bzip2Stream::Result::Ok;
    std::u16string serverMessage;
    int64_t received = 0;
    int64_t toFetch = 0;
    int64_t produced = 0; // plain bytes of the current object
    bool hashMismatch = false;
};
