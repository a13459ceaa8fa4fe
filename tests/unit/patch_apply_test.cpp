// A patch applied to the installed file it starts from: the result replaces the file only whole
// and with the list's MD5; any fault leaves the file as it was and no temporary file behind.
#include "Md5.h"
#include "PatchApply.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "support/Noise.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

// As packforge makes them: the old content as the prefix of a long window, with a checksum.
std::string MakePatch(const std::string& base, const std::string& result)
{
    // The unique_ptr carries ZSTD_freeCCtx as its deleter, so the context is released on every way
    // out of the function.
    const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    // A window log of 27 gives a window of 1 << 27 bytes, or 128 MiB, so matches can reach back
    // over the whole base as well as the result already written.
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, 27);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    // The prefix is referenced, not copied, and holds for the next frame alone. So base must stay
    // alive and unchanged until ZSTD_compress2 returns, and a decoder must be given the same bytes
    // as its prefix.
    ZSTD_CCtx_refPrefix(context.get(), base.data(), base.size());
    // ZSTD_compressBound gives the worst case for one pass, so the output cannot run out of room;
    // the string is cut to the real size afterwards.
    std::string out(ZSTD_compressBound(result.size()), '\0');
    const size_t n = ZSTD_compress2(context.get(), out.data(), out.size(), result.data(), result.size());
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

Md5Value Md5Of(const std::string& data)
{
    Md5Digest digest;
    digest.Start();
    digest.Add(data.data(), data.size());
    Md5Value value{};
    digest.Finish(value);
    return value;
}

// Walks the folder and its subfolders and counts entries by file name alone, using the platform's
// own test for temporary names, so a leftover in a subfolder counts too.
size_t Leftovers(const fs::path& folder)
{
    size_t count = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        count += platform::IsTemporaryName(platform::FromUtf8(e.path().filename().string())) ? 1 : 0;
    return count;
}

// How far one run came. The defaults describe a run that never began: nothing fed, nothing
// committed.
struct Outcome
{
    bool begun = false;
    PatchApply::Result last = PatchApply::Result::More;
    bool committed = false;
};

// Feeds the patch in small pieces, as a transfer hands them over.
Outcome Apply(const std::string& base, const std::string& target, int64_t length, const std::string& patch,
              const Md5Value& hash)
{
    // The object lives only inside this function. It is destroyed before the caller looks at the
    // folder, so a temporary file it still cleaned up in its destructor would not count as a
    // leftover.
    PatchApply apply;
    Outcome outcome;
    outcome.begun = apply.Begin(platform::FromUtf8(base), platform::FromUtf8(target), length);
    if (!outcome.begun)
        return outcome;
    // Feeding stops at the first Failed. A patch of 2500 bytes goes in as 1000, 1000 and 500; the
    // min keeps the last piece inside the string.
    for (size_t at = 0; at < patch.size() && outcome.last != PatchApply::Result::Failed; at += 1000)
        outcome.last = apply.Feed(patch.data() + at, std::min<size_t>(1000, patch.size() - at));
    // Commit is asked even when the last piece still answered More, so a patch that ends early has
    // to be refused there. After Failed the short circuit skips Commit.
    outcome.committed = outcome.last != PatchApply::Result::Failed && apply.Commit(hash);
    return outcome;
}

} // namespace

TEST(PatchApply, ReplacesTheFileOnlyWithTheWholeResultOfItsMd5)
{
    std::string old = RandomBytes(400000, 1);
    std::string result = old;
    // 4096 bytes are overwritten in place and 3000 are inserted further on, so the result has
    // 403000 bytes and everything after offset 250000 sits 3000 bytes later than in the old file.
    result.replace(100000, 4096, RandomBytes(4096, 2));
    result.insert(250000, RandomBytes(3000, 3)); // shifts what follows
    const std::string patch = MakePatch(old, result);
    // Random bytes hardly compress, so only a patch that really draws on the old content can stay
    // this small: about 7096 bytes are new, against 403000 in the whole result.
    ASSERT_LT(patch.size(), 20000u);

    std::string damaged = patch;
    // XOR with a nonzero value changes each of the 16 bytes for certain, whatever the patch holds
    // there.
    for (size_t i = patch.size() / 2; i < patch.size() / 2 + 16; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    std::string modded = old;
    // One flipped bit outside the overwritten range 100000 to 104095, so it lies in content that
    // the result takes over from the base.
    modded[120000] ^= 1;
    const Md5Value hash = Md5Of(result);

    struct Case
    {
        const char* name;
        std::string local;
        std::string patch;
        int64_t length;
        Md5Value hash;
        bool applies;
    };
    // Each failing case differs from the first in one field only, so the fault under test is the
    // only reason to refuse. The two length cases claim 402999 and 403001 bytes for a result of
    // 403000.
    const Case cases[] = {
        {"Applies", old, patch, static_cast<int64_t>(result.size()), hash, true},
        {"FromAModdedFile", modded, patch, static_cast<int64_t>(result.size()), hash, false},
        {"Damaged", old, damaged, static_cast<int64_t>(result.size()), hash, false},
        {"Truncated", old, patch.substr(0, patch.size() - 100), static_cast<int64_t>(result.size()), hash, false},
        {"BytesAfterTheFrame", old, patch + "MORE", static_cast<int64_t>(result.size()), hash, false},
        {"ResultOfAnotherMd5", old, patch, static_cast<int64_t>(result.size()), Md5Of("other"), false},
        {"LongerThanTheListSays", old, patch, static_cast<int64_t>(result.size()) - 1, hash, false},
        {"ShorterThanTheListSays", old, patch, static_cast<int64_t>(result.size()) + 1, hash, false},
        {"NotAFrame", old, std::string(5000, 'x'), static_cast<int64_t>(result.size()), hash, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own installation, so a replaced file cannot serve as the base of the
        // next case. The paths given to Apply are relative, hence the change of directory.
        TempTree install{{{"data/pack.bin", c.local}}};
        ScopedCurrentDir inside(install.Path());
        const Outcome outcome = Apply("data/pack.bin", "data/pack.bin", c.length, c.patch, c.hash);
        // Begin has to succeed even in the failing cases: these faults show only while feeding or
        // at the commit.
        EXPECT_TRUE(outcome.begun);
        EXPECT_EQ(outcome.committed, c.applies);
        // Comparing inside EXPECT_TRUE keeps a failure from printing some 400000 random bytes.
        EXPECT_TRUE(install.Read("data/pack.bin") == (c.applies ? result : c.local));
        EXPECT_EQ(Leftovers(install.Path()), 0u) << "no temporary file stays";
    }
}

TEST(PatchApply, WritesANewFileBesideItsBase)
{
    const std::string old = RandomBytes(100000, 4), result = old + "appended";
    TempTree install{{{"old.bin", old}}};
    ScopedCurrentDir inside(install.Path());
    EXPECT_TRUE(Apply("old.bin", "new.bin", static_cast<int64_t>(result.size()), MakePatch(old, result), Md5Of(result))
                    .committed);
    // With a target other than the base, the result goes to the new name and the base keeps its
    // content.
    EXPECT_TRUE(install.Read("new.bin") == result);
    EXPECT_TRUE(install.Read("old.bin") == old);
}

TEST(PatchApply, BeginsOnlyFromARegularInstalledFileAndAnOutputItMayPatch)
{
    TempTree install{{{"a.bin", "content"}, {"folder/x", "x"}}};
    ScopedCurrentDir inside(install.Path());
    // One object takes all the attempts, so a refused Begin must leave it fit for another call.
    PatchApply apply;
    EXPECT_FALSE(apply.Begin(u"missing.bin", u"a.bin", 10)) << "a file the player deleted";
    EXPECT_FALSE(apply.Begin(u"folder", u"a.bin", 10));
    EXPECT_FALSE(apply.Begin(u"a.bin", u"a.bin", 0));
    EXPECT_FALSE(apply.Begin(u"a.bin", u"a.bin", kPatchMaxBytes + 1)) << "beyond the long window";
#ifndef _WIN32 // MinGW's std::filesystem makes no symbolic links
    // The link points to a.bin, a regular file that exists, so the refusal can only come from the
    // link itself.
    fs::create_symlink("a.bin", install.Path() / "link.bin");
    EXPECT_FALSE(apply.Begin(u"link.bin", u"a.bin", 10)) << "the base is read through no link";
#endif
    EXPECT_FALSE(apply.Failure().empty());
    EXPECT_EQ(Leftovers(install.Path()), 0u);
}
