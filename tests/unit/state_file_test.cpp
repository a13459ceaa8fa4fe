// data.dat: where it lies, how short and long files read, and a write that fails.
#include "support/TempTree.h"

#include "StateFile.h"
#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Points the executable path into a temporary tree for each test, because StateFilePath builds on
// that folder; TearDown takes the path back so that it does not reach later tests.
class StateFile : public ::testing::Test
{
protected:
    TempTree tree;
    void SetUp() override { platform::OverrideExecutablePath((tree.Path() / "launcher").u16string()); }
    void TearDown() override { platform::OverrideExecutablePath(u""); }

    // Gives the raw bytes of a double, so that files can be prepared and compared without going
    // through WriteStateFile.
    static std::string Bytes(double value)
    {
        std::string s(8, '\0');
        std::memcpy(s.data(), &value, 8); // this machine is little-endian, like the file
        return s;
    }
};

TEST_F(StateFile, LiesInTheGameExecutablesFolderInsideTheInstallation)
{
    // The separators of the game path are kept as given, on every platform, and a drive prefix
    // such as C: stays in front of the file name like a folder part.
    const std::u16string folder = tree.Path().u16string() + char16_t(std::filesystem::path::preferred_separator);
    EXPECT_EQ(StateFilePath(u"game.exe"), folder + u"data.dat");
    EXPECT_EQ(StateFilePath(u"bin\\x64\\game.exe"), folder + u"bin\\x64\\data.dat");
    EXPECT_EQ(StateFilePath(u"C:game.exe"), folder + u"C:data.dat");
}

TEST_F(StateFile, ReadsShortAndLongFilesTolerantly)
{
    EXPECT_EQ(ReadStateFile(u"bin\\game.exe"), 0.0); // no file
    struct Case
    {
        const char* name;
        std::string content;
        std::string expectedBytes;
    };
    // Missing high bytes count as zero and bytes after the eighth are ignored, so the expected
    // value is always built from exactly eight bytes.
    const Case cases[] = {
        {"empty", "", std::string(8, '\0')},
        {"four bytes fill the low half", "\x01\x02\x03\x04", std::string("\x01\x02\x03\x04", 4) + std::string(4, '\0')},
        {"twelve bytes read as the first eight", Bytes(1.5) + "tail", Bytes(1.5)},
        {"exactly eight", Bytes(1.7e9), Bytes(1.7e9)},
    };
    for (const Case& c : cases) {
        // The game path has a backslash and this one a slash: both must lead to the same file on
        // disk.
        tree.Write("bin/data.dat", c.content);
        double expected;
        std::memcpy(&expected, c.expectedBytes.data(), 8);
        EXPECT_EQ(ReadStateFile(u"bin\\game.exe"), expected) << c.name;
    }
    // The four-byte file is not 0: the next run is quick.
    tree.Write("bin/data.dat", "\x01\x02\x03\x04");
    // As the low half of a double these bytes are 0x04030201 times 2^-1074, a tiny number but not
    // zero.
    EXPECT_NE(ReadStateFile(u"bin\\game.exe"), 0.0);
}

TEST_F(StateFile, WritesEightLittleEndianBytesOverAnOlderFile)
{
    // The old content has 24 characters, so a write that did not shorten the file would leave a
    // tail behind the eight bytes.
    tree.Write("data.dat", "an older, longer content");
    WriteStateFile(u"game.exe", 1.25);
    // 1.25 is 0x3FF4000000000000, stored lowest byte first. The length is passed because the
    // literal starts with zero bytes, where a plain C string would end.
    EXPECT_EQ(tree.Read("data.dat"), std::string("\x00\x00\x00\x00\x00\x00\xF4\x3F", 8));
    EXPECT_EQ(ReadStateFile(u"game.exe"), 1.25);
}

TEST_F(StateFile, AFileThatCannotBeCreatedRaisesTheFileCreationErrorNamingIt)
{
    // A folder in the way stops the creation for any user, the superuser included, which
    // permission bits would not.
    fs::create_directories(tree.Path() / "bin" / "data.dat"); // a folder where the file belongs
    try {
        WriteStateFile(u"bin\\game.exe", 2.0);
        FAIL() << "no error";
    } catch (const platform::EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("bin\\data.dat"), std::string::npos) << e.what();
    }
}

TEST_F(StateFile, MakesTheGameFolderFirst)
{
    // Neither system nor system\bin exists yet, so both levels have to be made.
    WriteStateFile(u"system\\bin\\game.exe", 2.0);
    EXPECT_EQ(ReadStateFile(u"system\\bin\\game.exe"), 2.0);
}

TEST_F(StateFile, ReadsATimeThatIsNotAFiniteNumberAsNone)
{
    // Such a time would stay the newest for ever: every later quick check would skip every file.
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        tree.Write("data.dat", Bytes(value));
        EXPECT_EQ(ReadStateFile(u"game.exe"), 0.0) << value;
    }
}

TEST_F(StateFile, IsReplacedByRenameNeverWrittenThroughALinkOrAFifo)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links and FIFOs (MinGW makes none)";
#else
    // Stands for a file outside the state file's own name; its content is compared after each
    // case.
    const std::string before = "the player's own file";
    tree.Write("other.txt", before);
    fs::create_directories(tree.Path() / "linked");
    fs::create_directories(tree.Path() / "elsewhere");
    // Here the link is a folder on the way to data.dat, not data.dat itself.
    fs::create_directory_symlink(tree.Path() / "elsewhere", tree.Path() / "linked" / "bin");
    struct Case
    {
        const char* name;
        const char* gamePath;
        std::function<void()> setUp;
        bool written; // else refused by name
    };
    // Only the hard link ends in a written file: a rename gives the name data.dat to a new file,
    // and other.txt keeps the old content. The others are refused before anything is written;
    // opening a FIFO for writing could also block for want of a reader.
    const Case cases[] = {
        {"a hard link", "game.exe", [&] { fs::create_hard_link(tree.Path() / "other.txt", tree.Path() / "data.dat"); },
         true},
        {"a symbolic link", "game.exe",
         [&] { fs::create_symlink(tree.Path() / "other.txt", tree.Path() / "data.dat"); }, false},
        {"a FIFO", "game.exe", [&] { ASSERT_EQ(::mkfifo((tree.Path() / "data.dat").c_str(), 0600), 0); }, false},
        {"the game folder a link", "linked\\bin\\game.exe", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link itself and not what it points to, so other.txt lasts through the cases.
        // When nothing is there, remove just returns false.
        fs::remove(tree.Path() / "data.dat");
        c.setUp();
        const std::u16string gamePath = platform::FromUtf8(c.gamePath);
        if (c.written) {
            WriteStateFile(gamePath, 1.25);
            EXPECT_EQ(ReadStateFile(gamePath), 1.25);
        } else {
            EXPECT_THROW(WriteStateFile(gamePath, 1.25), platform::EFCreateError);
        }
        EXPECT_EQ(tree.Read("other.txt"), before);
        // Nothing may have arrived through the folder link, not even a temporary file.
        EXPECT_TRUE(fs::is_empty(tree.Path() / "elsewhere"));
    }
#endif
}

} // namespace
