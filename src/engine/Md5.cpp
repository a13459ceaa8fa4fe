/*
 * Passes each step of a digest on to platform::Md5Hash, which stays out of the header behind
 * Context.
 */
#include "Md5.h"

#include "Assert.h"

#include "platform/Digest.h"

namespace {

constexpr char kUnit[] = "Units\\DownloaderThread";

} // namespace

struct Md5Digest::Context
{
    platform::Md5Hash hash;
};

Md5Digest::Md5Digest() : context(std::make_unique<Context>()) {}

// Defined here because unique_ptr needs the complete Context to delete it.
Md5Digest::~Md5Digest() = default;

void Md5Digest::Start()
{
    UNIT_ASSERT(context->hash.Start(), kUnit, __LINE__);
}

void Md5Digest::Add(const void* data, size_t size)
{
    UNIT_ASSERT(context->hash.Add(data, size), kUnit, __LINE__);
}

bool Md5Digest::Finish(Md5Value& digest)
{
    return context->hash.Finish(digest);
}
