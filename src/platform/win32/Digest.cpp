/*
 * Computes MD5 piece by piece and SHA-1 in one call through BCrypt. An Md5Hash goes through Start,
 * then Add as often as needed, then Finish. Its state holds the hash handle, and null means that
 * no digest is under way, in which case Add and Finish return false.
 */
#include "platform/Digest.h"

#include <windows.h>

#include <bcrypt.h>

namespace platform {
namespace {

// Algorithm handles are opened once and shared: BCrypt allows any thread to create hashes from them.
BCRYPT_ALG_HANDLE Algorithm(const wchar_t* name)
{
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (::BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0) != 0)
        return nullptr;
    return handle;
}

BCRYPT_ALG_HANDLE Md5Algorithm()
{
    // Opened on first use, and by one thread only even if several arrive together. A failure is
    // kept as null, so later calls fail as well.
    static const BCRYPT_ALG_HANDLE handle = Algorithm(BCRYPT_MD5_ALGORITHM);
    return handle;
}

BCRYPT_ALG_HANDLE Sha1Algorithm()
{
    static const BCRYPT_ALG_HANDLE handle = Algorithm(BCRYPT_SHA1_ALGORITHM);
    return handle;
}

} // namespace

struct Md5Hash::State
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    void Close()
    {
        if (hash)
            ::BCryptDestroyHash(hash);
        hash = nullptr;
    }
    ~State() { Close(); }
};

Md5Hash::Md5Hash() : state(std::make_unique<State>()) {}

Md5Hash::~Md5Hash() = default;

bool Md5Hash::Start()
{
    // Drops a digest that was begun but not finished, so Start can be called at any point.
    state->Close();
    return Md5Algorithm() && ::BCryptCreateHash(Md5Algorithm(), &state->hash, nullptr, 0, nullptr, 0, 0) == 0;
}

bool Md5Hash::Add(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // BCrypt takes a 32-bit length, so large input goes in parts of at most 1 GiB: 2.5 GiB
        // makes three calls.
        const ULONG part = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        if (!state->hash || ::BCryptHashData(state->hash, const_cast<PUCHAR>(bytes), part, 0) != 0)
            return false;
        bytes += part;
        size -= part;
    }
    // With size 0 the loop does not run, and this alone tells whether Start succeeded.
    return state->hash != nullptr;
}

bool Md5Hash::Finish(Md5Bytes& digest)
{
    const bool ok = state->hash && ::BCryptFinishHash(state->hash, digest.data(), digest.size(), 0) == 0;
    // Closed on failure too: the next digest needs a new Start.
    state->Close();
    return ok;
}

bool Sha1(std::span<const uint8_t> data, Sha1Bytes& digest)
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Sha1Algorithm() || ::BCryptCreateHash(Sha1Algorithm(), &hash, nullptr, 0, nullptr, 0, 0) != 0)
        return false;
    // A failed step skips the next one, but the hash is destroyed either way.
    bool ok = ::BCryptHashData(hash, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), 0) == 0 &&
              ::BCryptFinishHash(hash, digest.data(), digest.size(), 0) == 0;
    ::BCryptDestroyHash(hash);
    return ok;
}

} // namespace platform
