#pragma once
// One object's compressed stream, decoded as its bytes arrive, whatever its codec: the receive path
// feeds compressed bytes, takes the output, and learns of the end of the stream or of an error
// code; it knows no codec by name (Codec.h names them). One thread at a time.
#include <cstddef>
#include <cstdint>

// Output buffer of one decoding step on the update thread.
constexpr size_t kTransferBufferSize = 65536;

class Decoder
{
public:
    enum class Result
    {
        Ok,        // more input wanted, or more output waiting
        StreamEnd, // the object ended; input after it stays unfed
        Foreign,   // the input does not begin like this codec's data (a text reply)
        Error,     // any other failure; Code() tells which
    };

    virtual ~Decoder() = default;

    // Ends the stream in progress, if any, and begins a new one. False without memory.
    virtual bool Start() = 0;
    // After End, a decoding step answers with the error an ended stream gives.
    virtual void End() = 0;
    virtual bool Active() const = 0;

    // The compressed bytes the next steps take; kept by the caller until they are taken.
    virtual void Feed(const char* data, size_t size) = 0;
    virtual size_t InputLeft() const = 0;
    // One step: decodes into out; produced tells how much was written there.
    virtual Result Take(char* out, size_t capacity, size_t& produced) = 0;
    // The library's last result code, for the box of an error.
    virtual int Code() const = 0;
    // Compressed bytes this stream took since Start; an ended stream keeps its count.
    virtual int64_t TotalIn() const = 0;
};
