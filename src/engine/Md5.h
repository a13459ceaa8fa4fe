#pragma once
// An MD5 digest in progress, owning its context. One object per thread that hashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

using Md5Value = std::array<uint8_t, 16>;

class Md5Digest
{
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    // Begins a new digest; the one in progress is dropped.
    void Start();
    void Add(const void* data, size_t size);
    // False when the library could not finish it.
    bool Finish(Md5Value& digest);

private:
    struct Context;
    std::unique_ptr<Context> context;
};
