#pragma once
// One bzip2 decompression stream, owning the library's state. Update thread.
#include <cstddef>
#include <cstdint>
#include <memory>

class Bzip2Stream
{
public:
    // What one Decode call ended with.
    enum class Result
    {
        Ok,         // more input wanted, or more output waiting
        StreamEnd,  // the object ended; input after it stays unread
        NotBzip2,   // the input does not begin like bzip2 data (a text reply)
        Error,      // any other failure; Code() tells which
    };

    Bzip2Stream();
    ~Bzip2Stream();
    Bzip2Stream(const Bzip2Stream&) = delete;
    Bzip2Stream& operator=(const Bzip2Stream&) = delete;

    // Ends the stream in progress, if any, and begins a new one. False without memory.
    bool Start();
    void End();
    bool Active() const;

    void SetInput(const char* data, size_t size);
    size_t InputLeft() const;
    const char* NextInput() const;
    // Decodes into out; produced tells how much was written there.
    Result Decode(char* out, size_t capacity, size_t& produced);
    // The library's last result code (BZ_OK, BZ_STREAM_END, BZ_DATA_ERROR_MAGIC, ...).
    int Code() const { return code; }
    // Compressed bytes this stream took since Start; an ended stream keeps its count.
    int64_t TotalIn() const;
    // Counts from here on as if count compressed bytes had been taken before.
    void CountFrom(int64_t count);

private:
    struct State;
    std::unique_ptr<State> state;
    int code = 0;
};
