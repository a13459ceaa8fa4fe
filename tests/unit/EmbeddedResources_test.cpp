// This test executable is built the way the launcher is: the build appends the string tables and
// the fonts to it (launcher_embed_resources), and it reads them from its own file while it runs.
#include "ResourceCommands.h"
#include "platform/Process.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

using platform::ResourceType;

namespace {

const std::u16string kFileInUse = u"FILE IN USE!\n\nYour game is running or file is being used by a different "
                                  u"application. Please close the game first and try again!";
const std::u16string kCaseSensitive = u"Path is case-sensitive - try to correct it.";

const std::vector<std::u16string> kFirstLanguage = {
    u"TrajanPro|Trajan Pro",
    u"Checking files, please wait...",
    u"Checking ",
    u"Could not update files",
    u"Downloading ",
    u"Extracting ",
    u"You may start the game",
    u"All files are up to date",
    u"Downloading updates list",
    u"Update Failed",
    u"Loading...",
    kFileInUse,
    kCaseSensitive,
};

const std::vector<std::u16string> kSecondLanguage = {
    u"Neckar|Neckar",        u"فحص الملفات",        u"جاري التحقق %s",
    u"لم يتم تحديث الملفات", u"تحميل %s",           u"إستخراج %s",
    u"يمكنك أن تبدأ اللعبة", u"جميع الملفات محدثة", u"تحميل قائمة التحديثات",
    u"فشل التحديث",          u"جاري التحميل...",    kFileInUse,
    kCaseSensitive,
};

// A language block as the window reads it: from its base to the first empty string.
std::vector<std::u16string> Block(uint32_t base)
{
    std::vector<std::u16string> strings;
    for (uint32_t id = base;; ++id) {
        std::u16string s = platform::LoadStr(id);
        if (s.empty())
            return strings;
        strings.push_back(std::move(s));
    }
}

std::vector<uint8_t> Asset(const char* relative)
{
    return packforge::ReadBinaryFile(std::filesystem::path(LAUNCHER_SOURCE_DIR) / "assets" / relative);
}

} // namespace

TEST(EmbeddedResources, TheBuildWritesBothLanguagesWithTheirExactTexts)
{
    EXPECT_EQ(Block(0), kFirstLanguage);
    EXPECT_EQ(Block(100), kSecondLanguage);
    EXPECT_EQ(platform::LoadStr(13), u"");
    EXPECT_EQ(platform::LoadStr(113), u"");
    EXPECT_EQ(platform::LoadStr(200), u"");
}

// The boxes' notices, a block of their own in each language after the status strings: both figures
// in each, and the two languages' texts apart.
TEST(EmbeddedResources, EachLanguageCarriesTheNoticesOfTheRunsBoxes)
{
    const std::vector<std::u16string> english = Block(20), arabic = Block(120);
    ASSERT_EQ(english.size(), 2u);
    ASSERT_EQ(arabic.size(), 2u);
    for (const std::u16string& noRoom : {english[0], arabic[0]}) {
        EXPECT_NE(noRoom.find(u"%1"), std::u16string::npos);
        EXPECT_NE(noRoom.find(u"%2"), std::u16string::npos);
    }
    EXPECT_NE(english, arabic);
    EXPECT_EQ(english[1].substr(0, 17), u"The disk is full.");
}

TEST(EmbeddedResources, TheFontEntriesNameFontResourcesTheBuildWrote)
{
    for (uint32_t base : {0u, 100u}) {
        const std::u16string entry = platform::LoadStr(base);
        const std::u16string resource = entry.substr(0, entry.find(u'|'));
        const auto font = platform::LoadResourceData(ResourceType::RcData, std::u16string_view(resource));
        ASSERT_TRUE(font) << base;
        EXPECT_GT(font->size(), 10000u);
    }
    EXPECT_EQ(platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"TRAJANPRO")),
              Asset("fonts/Quattrocento-Regular.otf"));
    EXPECT_EQ(platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"NECKAR")),
              Asset("fonts/Lemonada-Regular.otf"));
    // The publisher adds these; the build does not.
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, 64832u));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, 1u));
}
