#pragma once
// MD5 and SHA-1 from the system's cryptography (OpenSSL here, BCrypt on Windows). An Md5Hash is
// used by one thread at a time; Sha1 may be called from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

using Md5Bytes = std::array<uint8_t, 16>;
using Sha1Bytes = std::array<uint8_t, 20>;

class Md5Hash
{
public:
    Md5Hash();
    ~Md5Hash();
    Md5Hash(const Md5Hash&) = delete;
    Md5Hash& operator=(const Md5Hash&) = delete;

    // Each returns false when the system failed. Start begins a new digest, dropping the one in
    // progress.
    bool Start();
    bool Add(const void* data, size_t size);
    bool Finish(Md5Bytes& digest);

private:
    struct State;
    std::unique_ptr<State> state;
};

// False when the system failed.
bool Sha1(std::span<const uint8_t> data, Sha1Bytes& digest);

} // namespace platform
