#include "Md5.h"

#include "Assert.h"

#include <openssl/evp.h>

namespace {

constexpr char kUnit[] = "Units\\DownloaderThread";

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

struct Md5Digest::Context
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5Digest::Md5Digest() : context(std::make_unique<Context>())
{
    UNIT_ASSERT(context->ctx, kUnit, __LINE__);
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::Start()
{
    UNIT_ASSERT(EVP_DigestInit_ex(context->ctx, Md5(), nullptr) == 1, kUnit, __LINE__);
}

void Md5Digest::Add(const void* data, size_t size)
{
    UNIT_ASSERT(EVP_DigestUpdate(context->ctx, data, size) == 1, kUnit, __LINE__);
}

bool Md5Digest::Finish(Md5Value& digest)
{
    unsigned length = 0;
    return EVP_DigestFinal_ex(context->ctx, digest.data(), &length) == 1;
}
