// Files below the installation as the launcher writes them: under a temporary name of this
// process's own, renamed into place; on Windows through the "\\?\" form, so that a name reaches
// the file system as written and never a device.
#include "support/TempTree.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool Put(const std::u16string& path, const std::string& content, std::u16string& temporary)
{
    platform::StagedFile out;
    int error = 0;
    size_t written = 0;
    if (!out.Create(path, error) || !out.Write(content.data(), content.size(), written, error))
        return false;
    // The only name in the folder besides what was there: this process's own.
    for (const auto& e : fs::directory_iterator(fs::current_path() / fs::path(path).parent_path()))
        if (platform::IsTemporaryName(e.path().filename().u16string()))
            temporary = e.path().filename().u16string();
    return out.Commit(error);
}

std::string Read(const std::u16string& path)
{
    platform::FileHandle in;
    int error = 0;
    if (!in.OpenInstalled(path, error))
        return "(cannot open: " + platform::ToUtf8(platform::FileErrorText(error)) + ")";
    std::string text(64, '\0');
    const long long n = in.Read(text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

TEST(InstalledFiles, AreWrittenUnderATemporaryNameOfThisProcessAndReachNoDevice)
{
    TempTree install;
    ScopedCurrentDir cwd(install.Path());
    platform::OverrideExecutablePath((install.Path() / "launcher").u16string());
    const std::u16string pid = platform::FromUtf8(std::to_string(platform::CurrentProcessId()));
    struct Case
    {
        const char16_t* path;
        const char16_t* temporary; // the name it is written under
    };
    // Beside two plain names, names the manifest never lets through, written here directly: each is
    // a file of its own. Those not on Windows: the "\\?\" form writes them there, but the test's
    // own listing and clean-up (std::filesystem, without that form) hang on them under Wine.
    const Case cases[] = {
        {u"readme.txt", u".readme.txt."},
#ifndef _WIN32
        {u"CON", u".CON."},
        {u"nul.txt", u".nul.txt."},
        {u"trail.", u".trail.."},
#endif
        {u"trail", u".trail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.path));
        std::u16string temporary;
        ASSERT_TRUE(Put(c.path, platform::ToUtf8(c.path), temporary));
        EXPECT_EQ(temporary, std::u16string(c.temporary) + pid + u".launcher-part");
    }
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.path), platform::ToUtf8(c.path)) << platform::ToUtf8(c.path);
    size_t names = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(install.Path()))
        ++names;
    EXPECT_EQ(names, std::size(cases)) << "a temporary file stayed, or two names were one";
    platform::OverrideExecutablePath(u"");
}

TEST(TemporaryName, IsTheLaunchersOwnFormOfAnyProcessOldOrNew)
{
    struct Case
    {
        const char16_t* name;
        bool own;
    };
    const Case cases[] = {
        {u".a.txt.123.launcher-part", true}, {u".a.txt.launcher-part", true}, {u".x.launcher-part", true},
        {u".launcher-part", false},          {u"..launcher-part", false},     {u"a.launcher-part", false},
        {u".a.launcher-part.bak", false},    {u".a.launcher-partial", false}, {u"launcher-part", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsTemporaryName(c.name), c.own) << platform::ToUtf8(c.name);
    EXPECT_TRUE(platform::IsTemporaryName(platform::TemporaryName(u"x.bin")));
}

} // namespace
