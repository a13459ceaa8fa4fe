// The interface languages: the font entry's parts, the fonts registered from the executable's
// resources (and the end of the process when one is missing), the status argument found again in
// a shown line.
#include "RecordingFormHost.h"
#include "engine/PendingStatus.h"
#include "support/FakeLauncher.h"
#include "support/LauncherRig.h"
#include "support/TempTree.h"
#include "ui/Language.h"

#include <gtest/gtest.h>

namespace {

// Gives the low byte of each unit first and adds no terminating zero, so an empty text gives no
// bytes at all.
std::vector<uint8_t> Utf16(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xff));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

} // namespace

TEST(StatusLine, ArgumentIsFoundAgainInEitherFormOfTheLine)
{
    struct Case
    {
        std::u16string templateText;
        std::u16string argument;
        std::u16string shown; // by StatusText
    };
    // With %s in the template the argument takes its place; without it the argument is appended.
    // An argument that itself holds %s must come back whole and not be filled in again.
    const Case cases[] = {
        {u"Downloading ", u"data\\world.pak", u"Downloading data\\world.pak"},
        {u"تحميل %s", u"data\\world.pak", u"تحميل data\\world.pak"},
        {u"Checking %s now", u"a %s b", u"Checking a %s b now"},
        {u"Extracting ", u"", u"Extracting "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusText(c.templateText, c.argument), c.shown);
        EXPECT_EQ(StatusArgument(c.shown, c.templateText), c.argument);
        // The update run's own form: template, then argument.
        EXPECT_EQ(StatusArgument(c.templateText + c.argument, c.templateText), c.argument);
    }
    // A line that does not fit the template gives an empty argument, the same result as a line
    // whose argument is empty.
    EXPECT_EQ(StatusArgument(u"Something else", u"Downloading "), u"");
}

TEST(FontEntry, SplitsAtTheFirstBar)
{
    struct Case
    {
        std::u16string entry;
        std::u16string resource;
        std::u16string face;
    };
    // Only the first bar separates, so later ones stay in the face name. Without a bar the whole
    // entry is the face and the resource name is empty, just as with a bar in first place.
    const Case cases[] = {
        {u"TrajanPro|Trajan Pro", u"TrajanPro", u"Trajan Pro"},
        {u"Neckar|Neckar|x", u"Neckar", u"Neckar|x"},
        {u"NoBar", u"", u"NoBar"},
        {u"|Face", u"", u"Face"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontResourcePart(c.entry), c.resource);
        EXPECT_EQ(FontFacePart(c.entry), c.face);
    }
}

TEST(Fonts, EveryLanguagesFontIsRegisteredUnderItsFace)
{
    TempTree tree;
    FakeLauncher launcher(tree.Path());
    // The fonts and strings are read from the launcher's resources, so they have to be in place
    // before LoadFonts runs.
    rig::EmbedInterface(launcher.Path());
    RecordingFormHost host;
    LoadFonts(host);
    // The host logs the face names, not the resource names, in the order of registration.
    EXPECT_EQ(host.log, (std::vector<std::string>{"font Trajan Pro", "font Neckar"}));
    EXPECT_EQ(LoadLanguageStrings(100).size(), 13u);
    EXPECT_EQ(LoadLanguageStrings(100)[4], u"تحميل %s");
}

TEST(FontsDeathTest, AFontEntryWithoutItsResourceEndsTheProcess)
{
    // In this style the child process starts the test program afresh instead of only forking,
    // which is the sounder choice once threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* what;
        std::u16string entry;
        std::vector<uint8_t> resource; // under the name "TrajanPro"
        bool accepted;                 // by the host's font registry
        const char* caption;
    };
    std::string notRun;
    const Case cases[] = {
        {"no bar: an empty resource name", u"TrajanPro", {1, 2, 3}, true, "FindResource"},
        {"no such resource", u"Missing|Trajan Pro", {1, 2, 3}, true, "FindResource"},
        {"an empty resource", u"TrajanPro|Trajan Pro", {}, true, "LoadResource"},
        {"not a font", u"TrajanPro|Trajan Pro", {1, 2, 3}, false, "AddFontMemResourceEx"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        // This case is noted and left out here; the remaining ones still run.
        if (c.resource.empty()) {
            // Writing no data deletes the entry there, so the font would be missing instead.
            notRun += std::string(" ") + c.what + ";";
            continue;
        }
#endif
        TempTree tree;
        FakeLauncher launcher(tree.Path());
        launcher.Set(platform::ResourceType::String, 0u, Utf16(c.entry));
        // The resource is stored under this one name in every case, so the entry that asks for
        // Missing finds nothing.
        launcher.Set(platform::ResourceType::RcData, std::u16string_view(u"TrajanPro"), c.resource);
        RecordingFormHost host;
        host.acceptFonts = c.accepted;
        // LoadFonts ends the child process, and the loop goes on in the parent. The caption has to
        // appear in square brackets on the error output, so the pattern escapes them.
        EXPECT_EXIT(LoadFonts(host), testing::ExitedWithCode(1), std::string("\\[") + c.caption + "\\] Failure")
            << c.what;
    }
    // Skipping comes last, so it cannot keep the other cases from being checked.
    if (!notRun.empty())
        GTEST_SKIP() << "every case but those the system's resource update calls cannot write:" << notRun;
}
