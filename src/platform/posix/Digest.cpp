#include "platform/Digest.h"

#include <openssl/evp.h>

namespace platform {
namespace {

const EVP_MD* Md5()
{
    // Fetched once: the implicit fetch of EVP_md5() costs a lookup under a lock on every init,
    // which shows when 100,000 small files are hashed.
    static const EVP_MD* md = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return fetched ? fetched : EVP_md5();
    }();
    return md;
}

} // namespace

struct Md5Hash::State
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Md5Hash::Md5Hash() : state(std::make_unique<State>()) {}

Md5Hash::~Md5Hash() = default;

bool Md5Hash::Start()
{
    return state->ctx && EVP_DigestInit_ex(state->ctx, Md5(), nullptr) == 1;
}

bool Md5Hash::Add(const void* data, size_t size)
{
    return state->ctx && EVP_DigestUpdate(state->ctx, data, size) == 1;
}

bool Md5Hash::Finish(Md5Bytes& digest)
{
    unsigned length = 0;
    return state->ctx && EVP_DigestFinal_ex(state->ctx, digest.data(), &length) == 1 && length == digest.size();
}

bool Sha1(std::span<const uint8_t> data, Sha1Bytes& digest)
{
    unsigned int length = 0;
    return EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr) && length == digest.size();
}

} // namespace platform
