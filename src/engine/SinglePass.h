#pragma once
// The single pass over a reply body: it decodes the objects as they arrive, hashes and writes each
// file, and opens the next listed file at each end of a stream, so one body may carry many objects.
// It keeps the position in the list (currentFile), the output file, the decoder and the digest. A
// file is written under a temporary name and put in place only when its object ended and its
// digest matched; anything else removes the temporary file. An object whose compressed bytes pass
// the listed size, or whose output passes the listed plain length, stops the request. The other
// receive paths (BodyPath.h) judge their files through it and hand a body back to it. Update
// thread, inside a request.
#include "Decoder.h"
#include "Md5.h"
#include "file_utils.h"
#include "platform/Files.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class RunReporter;

class SinglePass
{
public:
    explicit SinglePass(RunReporter& report);
    ~SinglePass();

    // A list to receive, from its first entry; it ends with the end marker and outlives the
    // receiving. Counting starts again: the first data opens the first file.
    void Begin(File* first, int64_t toFetch);

    // A chunk of the body: n when it was handled, 0 to abort the request (a message box has told
    // the user, or TextReply() and ServerMessage() hold the server's text reply).
    size_t Feed(const char* data, size_t n);

    File* currentFile = nullptr; // into the list; unset outside a list
    int64_t Received() const { return received; }
    bool TextReply() const { return lastResult == Decoder::Result::Foreign; }
    void ClearResult() { lastResult = Decoder::Result::Ok; }
    const std::u16string& ServerMessage() const { return serverMessage; }
    bool HashMismatch() const { return hashMismatch; }
    bool OutputOpen() const { return file.IsOpen(); }
    // The body ended exactly at the end of the object before expected.
    bool EndedAt(const File* expected) const;

    // For the paths that feed it. received counts the body bytes before the chunk being handled.
    RunReporter& Report() { return report; }
    // The first data of a list: the output of currentFile (its own name, or ".new" beside the
    // running launcher), the status and the file bar.
    bool OpenFirst(platform::StagedFile& target, std::u16string& output);
    bool OpenFirstOutput();
    // The output of currentFile after the object before ended, and its status.
    bool OpenNext();
    // The single pass as it stands where currentFile's object begins, the one before judged: its
    // output open (first: opened as the list's first), or the ended stream at the end marker.
    bool ResumeAt(File* entry, bool first, const std::u16string& output);
    // Decodes data from offset start; false when the request must stop. data is the chunk as the
    // transfer library gave it (a text reply or a decoder error shows all of it).
    bool Decode(const char* data, size_t size, size_t start);
    // Decoded bytes of currentFile: counted against the listed length, hashed, written.
    bool WriteOutput(const char* data, size_t size);
    // At the end of currentFile's stream, given from outside: judged and the next one opened.
    bool FinishFile();
    // A complete file: in place of its target when digest matches; on to the next entry with a
    // size. False when the request must stop.
    bool PutInPlace(platform::StagedFile& output, const Md5Value& digest);
    void ShowDecodeError(const char* data, size_t size, int code);
    static bool RefuseUnsafePath(const std::u16string& path);
    void ShowCreateError(const std::u16string& output, const std::u16string& text, int error);
    void SetReceived(int64_t value) { received = value; }
    // Compressed bytes of currentFile's object the single pass has taken.
    int64_t FileIn() const { return decoder != nullptr ? decoder->TotalIn() : 0; }
    // After a chunk: received grows by n, and the bars show it with fileIn bytes of the file named.
    void Progress(size_t n, int64_t fileIn);
    // Drops the file being written; its target stays as it was.
    void DiscardOutput() { file.Discard(); }
    void EndList();

private:
    bool CreateOutput(platform::StagedFile& target, const std::u16string& output, const std::u16string& text);
    bool WithinBounds();
    void StartObject();
    Decoder& DecoderOf(Codec codec);

    RunReporter& report;
    platform::StagedFile file;
    Decoder* decoder = nullptr; // of the object being decoded, from decoders
    Codec decoding = Codec::Bzip2;
    std::array<std::unique_ptr<Decoder>, kCodecCount> decoders;
    Md5Digest md5;
    Decoder::Result lastResult = Decoder::Result::Ok;
    std::u16string serverMessage;
    int64_t received = 0;
    int64_t toFetch = 0;
    int64_t produced = 0; // plain bytes of the current object
    bool hashMismatch = false;
};
