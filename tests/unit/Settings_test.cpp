/*
 * Checks the settings resource from both ends: the packforge command writes it into a launcher,
 * and the Settings constructor, DecodeSettings and ReadStartupSettings read it back. Most tests
 * run the command or store raw bytes on a fake launcher first, then read, and a MessageRecorder
 * catches whatever the reader shows the user. The format tests need no launcher: they compare
 * encoded bytes with a hand-written layout XORed with the table. The death test stands apart from
 * the fixture, since it ends its process.
 */
#include "ResourceCommands.h"
#include "config/Settings.h"
#include "config/StartupSettings.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/TempTree.h"

#include "support/PackforgeCommand.h"
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

using platform::ResourceType;

namespace {

// Hands the arguments to the real command through RunCommand, so a test sees the exit status and
// the error text as a caller of the tool would.
CommandResult RunSettings(const std::vector<std::string>& args)
{
    return RunCommand(packforge::RunSettings, args);
}

class SettingsResource : public testing::Test
{
protected:
    // The order of these members matters: launcher is built from tree.Path(), so tree must be
    // constructed first and is destroyed last.
    TempTree tree;
    FakeLauncher launcher{tree.Path()};
    MessageRecorder messages;

    // Writes the stored settings bytes as they are, bypassing the tool.
    void Store(std::vector<uint8_t> stored)
    {
        launcher.Set(ResourceType::RcData, kSettingsResourceId, std::move(stored));
    }

    // Expects a read to fail in both ways at once: an exception for the code and exactly one error
    // message for the user. It may be called repeatedly, because it empties the recorder at the
    // end.
    void ExpectMissingSettings()
    {
        try {
            // A constructor that returns normally must count as a failure, as the catch block
            // alone would pass in silence when nothing is thrown.
            Settings settings(kSettingsResourceId, 0, 0);
            ADD_FAILURE() << "settings were read";
        } catch (const platform::Exception& e) {
            EXPECT_STREQ(e.what(), "No resource!");
        }
        const auto shown = messages.Messages();
        // ASSERT leaves only this helper, not the calling test, but that is enough to keep
        // shown[0] from being read when no message came.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "No settings. Please use Packforge.exe");
        EXPECT_EQ(shown[0].caption, "Error");
        EXPECT_EQ(shown[0].icon, platform::MsgIcon::Error);
        // Without this, the second call in a loop would find two messages and fail the count
        // above.
        messages.Clear();
    }
};

} // namespace

TEST_F(SettingsResource, PackforgeWritesEveryRecordAsGivenAndTheReaderGetsThemBack)
{
    // The options mix the two accepted forms, "--no-shortcut=0" and a name followed by its value.
    // The texts hold quotes, Arabic letters and a character outside the 16-bit range, which takes
    // two UTF-16 units.
    const auto result = RunSettings({launcher.PathText(), "--address", "https://127.0.0.1:8080/game/", "--game-path",
                                     "system\\Varnoth.exe", "--shortcut-name", "Varnoth – لعبة", "--spare-text",
                                     "\"quoted\" 𝄞 text", "--no-shortcut=0", "--spare-flag", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Nothing but the one line on what a public key would add to https.
    EXPECT_EQ(result.err.rfind("note: with a public key", 0), 0u) << result.err;
    // One newline means one line, so any further warning or note would fail here.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

    // The two numbers differ so that a swap of savedTimestamp[0] and savedTimestamp[1] would show.
    const Settings s(kSettingsResourceId, 0x01020304, 0xA0B0C0D0);
    EXPECT_EQ(s.address, u"https://127.0.0.1:8080/game/");
    EXPECT_EQ(s.gamePath, u"system\\Varnoth.exe");
    EXPECT_EQ(s.shortcutName, u"Varnoth – لعبة");
    EXPECT_EQ(s.spareText, u"\"quoted\" 𝄞 text");
    EXPECT_FALSE(s.noShortcut);
    EXPECT_TRUE(s.spareFlag);
    EXPECT_EQ(s.savedTimestamp[0], 0x01020304u);
    EXPECT_EQ(s.savedTimestamp[1], 0xA0B0C0D0u);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(launcher.RunsCleanly());
}

TEST_F(SettingsResource, OnlyExactlyZeroReadsAsFalse)
{
    // The flag is compared as text, not as a number: "00" and " 0" would be zero as numbers, yet
    // they read as true, and so does an empty value.
    const std::pair<const char*, bool> spellings[] = {
        {"0", false}, {"1", true}, {"00", true}, {" 0", true}, {"", true}};
    for (const auto& [text, expected] : spellings) {
        SCOPED_TRACE(std::string("flag text '") + text + "'");
        // Each turn writes to the same launcher again, so the test also needs new settings to
        // replace those of the turn before.
        ASSERT_EQ(RunSettings({launcher.PathText(), "--address", "http://h/", "--game-path", "g.exe", "--no-shortcut",
                               text, "--spare-flag", text})
                      .status,
                  0);
        const Settings s(kSettingsResourceId, 0, 0);
        EXPECT_EQ(s.noShortcut, expected);
        EXPECT_EQ(s.spareFlag, expected);
    }
}

TEST_F(SettingsResource, DefaultsLeaveTheShortcutOnButNamelessAndWarnAboutAnAddressWithoutSlash)
{
    // The missing slash brings only a warning: the status stays 0 and the address is stored just
    // as given, with no slash added.
    const auto result = RunSettings({launcher.PathText(), "--address", "http://h/files", "--game-path", "g.exe"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("warning: the address does not end with \"/\""), std::string::npos) << result.err;

    const Settings s(kSettingsResourceId, 0, 0);
    EXPECT_EQ(s.address, u"http://h/files");
    EXPECT_EQ(s.shortcutName, u"");
    EXPECT_EQ(s.spareText, u"");
    EXPECT_FALSE(s.noShortcut);
    EXPECT_FALSE(s.spareFlag);
}

TEST_F(SettingsResource, PackforgeRejectsWrongUsageWithoutTouchingTheFile)
{
    const std::string before = tree.Read("launcher");
    // In order: no arguments, no game path, no address, an unknown option, an option given twice,
    // an option without its value, a path that is not valid UTF-8, and no launcher.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {launcher.PathText(), "--address", "http://h/"},
        {launcher.PathText(), "--game-path", "g.exe"},
        {launcher.PathText(), "--address", "http://h/", "--game-path", "g.exe", "--colour", "red"},
        {launcher.PathText(), "--address", "http://h/", "--game-path", "g.exe", "--address", "http://i/"},
        {launcher.PathText(), "--address", "http://h/", "--game-path"},
        {launcher.PathText(), "--address", "http://h/", "--game-path", "g\xff.exe"},
        {"--address", "http://h/", "--game-path", "g.exe"},
    };
    for (const auto& args : wrong) {
        const auto result = RunSettings(args);
        EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    }
    EXPECT_EQ(tree.Read("launcher"), before);
    // Correct usage on a launcher that does not exist gives status 1, which keeps a failed run
    // apart from the 2 for wrong usage.
    EXPECT_EQ(RunSettings({(tree.Path() / "none").string(), "--address", "http://h/", "--game-path", "g"}).status, 1);
}

TEST_F(SettingsResource, MissingSettingsShowTheMessageAndRaiseNoResource)
{
    ExpectMissingSettings();
    EXPECT_FALSE(ReadStartupSettings());
    // The helper cleared its own message, so this one comes from ReadStartupSettings, which
    // reports the failure by returning false instead of throwing.
    EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST_F(SettingsResource, ContentEndingBeforeTheSixthRecordCountsAsMissing)
{
    // The stored order differs from the command line: spare text, address, shortcut name,
    // no-shortcut flag, spare flag, and the game path last.
    const SettingsRecords records = {u"spare", u"http://h/", u"name", u"0", u"1", u"game\\g.exe"};
    const std::vector<uint8_t> stored = EncodeSettings(records);
    // The records hold 30 characters, so the content is 6 * 2 + 30 * 2 = 72 bytes, and every cut
    // from 0 to 71 bytes is tried. Even a cut that loses only the last byte of the game path must
    // count as missing.
    for (size_t length = 0; length < stored.size(); ++length) {
        SCOPED_TRACE("content cut to " + std::to_string(length) + " bytes");
        EXPECT_FALSE(DecodeSettings(std::span(stored).first(length)));
        Store(std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<ptrdiff_t>(length)));
        ExpectMissingSettings();
    }

    // Bytes behind the sixth record are ignored.
    std::vector<uint8_t> longer = stored;
    longer.insert(longer.end(), {0xFF, 0xFF, 0x12});
    Store(longer);
    const Settings s(kSettingsResourceId, 0, 0);
    EXPECT_EQ(s.gamePath, u"game\\g.exe");
}

TEST(SettingsFormat, StoredBytesAreThePlainRecordsUnderTheTable)
{
    const std::vector<uint8_t> stored = EncodeSettings({u"", u"a", u"", u"", u"", u"\u0645"});
    // Each record is a 16-bit count of UTF-16 units, low byte first, followed by the units in the
    // same byte order. So "a" becomes 1, 0, 'a', 0, an empty record is two zeros, and U+0645 ends
    // as 0x45, 0x06.
    const std::vector<uint8_t> plain = {0, 0, 1, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x45, 0x06};
    ASSERT_EQ(stored.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(stored[i], plain[i] ^ kSettingsTable[i]) << i;

    // The table repeats every 512 bytes.
    const std::vector<uint8_t> big = EncodeSettings({std::u16string(300, u'x'), u"", u"", u"", u"", u""});
    std::vector<uint8_t> unscrambled = big;
    // XOR with the same table undoes itself, so scrambling the stored bytes a second time gives
    // the plain ones.
    ScrambleSettings(unscrambled);
    // Bytes 0 and 1 hold the count, so byte 514 is the low half of unit (514 - 2) / 2 = 256,
    // already in the second pass over the table.
    EXPECT_EQ(unscrambled[514], 'x');
    EXPECT_EQ(big[600], static_cast<uint8_t>('x' ^ kSettingsTable[600 - 512]));

    // 65535 is the largest count 16 bits can hold. One unit more must throw rather than wrap to 0,
    // while a record of exactly 65535 must still leave the sixth record readable.
    EXPECT_THROW(EncodeSettings({std::u16string(65536, u'x'), u"", u"", u"", u"", u""}), platform::Exception);
    EXPECT_EQ(DecodeSettings(EncodeSettings({std::u16string(65535, u'y'), u"", u"", u"", u"", u"z"}))->at(5), u"z");
}

TEST(SettingsDeathTest, NoSettingsEndsTheStartWithStatusOne)
{
    TempTree tree;
    FakeLauncher launcher(tree.Path());
    // EXPECT_EXIT runs the call in a child process and matches the pattern against its standard
    // error, so the message must get there before the exit with status 1.
    EXPECT_EXIT(ReadStartupSettingsOrExit(), testing::ExitedWithCode(1),
                "\\[Error\\] No settings\\. Please use Packforge\\.exe");
}
