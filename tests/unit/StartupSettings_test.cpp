/*
 * Checks what ReadStartupSettings leaves in the process-wide AppSettings and SavedTimestamp. Each
 * test stores a settings resource in a fake launcher, or leaves it out, may place a data.dat in
 * the temporary tree, and then reads. The game path in the settings decides in which folder
 * data.dat is looked for, and its first eight bytes become the timestamp. Because both values
 * outlive a test, SetUp resets them every time.
 */
#include "config/Settings.h"
#include "config/StartupSettings.h"
#include "engine/StateFile.h"
#include "platform/Text.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// Compares the timestamp by its bit pattern, so a test can state the exact bytes expected from the
// file. The cast compiles only while the timestamp's type is 8 bytes wide.
uint64_t SavedBits()
{
    return std::bit_cast<uint64_t>(SavedTimestamp());
}

class StartupSettingsTest : public testing::Test
{
protected:
    TempTree tree;
    FakeLauncher launcher{tree.Path()};
    MessageRecorder messages;

    void SetUp() override
    {
        AppSettings() = {};
        SavedTimestamp() = 123; // must be overwritten by every successful read
    }

    // Only the game path varies between tests. The two flags get different values, "1" and "0", so
    // that mixing them up would show.
    void WriteSettings(const std::u16string& gamePath)
    {
        launcher.Set(platform::ResourceType::RcData, kSettingsResourceId,
                     EncodeSettings({u"spare", u"http://h/", u"Varnoth", u"1", u"0", gamePath}));
    }
};

struct StateFileCase
{
    const char* what;
    std::u16string gamePath;
    std::string stateFile; // where data.dat lies, relative to the installation folder; empty: none
    std::string content;
    uint64_t expectedBits;
};

// Short test names in listings instead of a byte dump.
void PrintTo(const StateFileCase& c, std::ostream* os)
{
    *os << c.what;
}

class StateFile : public StartupSettingsTest, public testing::WithParamInterface<StateFileCase>
{
};

// Eight different bytes reveal any shift or reversal: read with the low byte first they give
// 0x0807060504030201.
const std::string kEight = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

} // namespace

TEST_P(StateFile, GivesTheSavedTimestamp)
{
    const auto& c = GetParam();
    WriteSettings(c.gamePath);
    // An empty stateFile means that no file is written, which is not the same as the EmptyFile
    // case, where the file exists with no content. Both must give 0.
    if (!c.stateFile.empty())
        tree.Write(c.stateFile, c.content);
    // Settings that can be read are enough for success; a missing or short data.dat must not make
    // the start fail.
    ASSERT_TRUE(ReadStartupSettings());
    EXPECT_EQ(SavedBits(), c.expectedBits);
    EXPECT_TRUE(messages.Messages().empty());
}

// A short file fills the low bytes and the rest are zero, so 01 to 05 give 0x0504030201. A long
// one is read only up to its eighth byte. The folder comes from the game path, split at either
// kind of slash, and no other folder is searched.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateFile,
    testing::Values(
        StateFileCase{"NoFile", u"system\\game.exe", "", "", 0},
        StateFileCase{"EightBytesBesideTheGame", u"system\\game.exe", "system/data.dat", kEight, 0x0807060504030201},
        StateFileCase{"FourBytesAreTheLowHalf", u"system\\game.exe", "system/data.dat", kEight.substr(0, 4),
                      0x04030201},
        StateFileCase{"FiveBytesThenZeros", u"system\\game.exe", "system/data.dat", kEight.substr(0, 5), 0x0504030201},
        StateFileCase{"TwelveBytesReadAsTheFirstEight", u"system\\game.exe", "system/data.dat",
                      kEight + "\xff\xff\xff\xff", 0x0807060504030201},
        StateFileCase{"EmptyFile", u"system\\game.exe", "system/data.dat", "", 0},
        StateFileCase{"GameWithoutFolderUsesTheInstallationFolder", u"game.exe", "data.dat", kEight,
                      0x0807060504030201},
        StateFileCase{"FileInTheWrongFolderIsNotRead", u"system\\game.exe", "data.dat", kEight, 0},
        StateFileCase{"ForwardSlashFolder", u"bin/x64/game", "bin/x64/data.dat", kEight, 0x0807060504030201}),
    [](const testing::TestParamInfo<StateFileCase>& info) { return std::string(info.param.what); });

TEST_F(StartupSettingsTest, CopiesTheSettingsIntoTheProcessWideValues)
{
    WriteSettings(u"system\\game.exe");
    ASSERT_TRUE(ReadStartupSettings());
    const StartupSettings& app = AppSettings();
    EXPECT_EQ(app.spareText, u"spare");
    EXPECT_EQ(app.address, u"http://h/");
    EXPECT_EQ(app.shortcutName, u"Varnoth");
    EXPECT_EQ(app.gamePath, u"system\\game.exe");
    EXPECT_TRUE(app.noShortcut);
    EXPECT_FALSE(app.spareFlag);
    // Joining with "" ends the installation folder in a separator. The part taken from the game
    // path keeps its backslash, so the result mixes both kinds.
    EXPECT_EQ(StateFilePath(app.gamePath), platform::FromUtf8((tree.Path() / "").string()) + u"system\\data.dat");
}

TEST_F(StartupSettingsTest, AFolderNamedLikeTheStateFileIsNoStateFile)
{
    WriteSettings(u"game.exe");
    // A directory can exist under the expected name without being readable as a file. It must
    // count as no state file, giving 0 and not the 123 from SetUp.
    std::filesystem::create_directory(tree.Path() / "data.dat");
    ASSERT_TRUE(ReadStartupSettings());
    EXPECT_EQ(SavedBits(), 0u);
}

TEST_F(StartupSettingsTest, FailsWhenTheSettingsAreMissing)
{
    // Nothing was stored in the launcher in this test, so the read must return false after a
    // single message.
    EXPECT_FALSE(ReadStartupSettings());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "No settings. Please use Packforge.exe");
}
