// data.dat: where it lies, how short and long files read, and a write that fails.
#include "support/TempTree.h"

#include "StateFile.h"
#include "platform/Exception.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class StateFile : public ::testing::Test
{
protected:
    TempTree tree;
    void SetUp() override { platform::OverrideExecutablePath((tree.Path() / "launcher").u16string()); }
    void TearDown() override { platform::OverrideExecutablePath(u""); }

    static std::string Bytes(double value)
    {
        std::string s(8, '\0');
        std::memcpy(s.data(), &value, 8); // this machine is little-endian, like the file
        return s;
    }
};

TEST_F(StateFile, LiesInTheGameExecutablesFolderInsideTheInstallation)
{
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
    const Case cases[] = {
        {"empty", "", std::string(8, '\0')},
        {"four bytes fill the low half", "\x01\x02\x03\x04", std::string("\x01\x02\x03\x04", 4) + std::string(4, '\0')},
        {"twelve bytes read as the first eight", Bytes(1.5) + "tail", Bytes(1.5)},
        {"exactly eight", Bytes(1.7e9), Bytes(1.7e9)},
    };
    for (const Case& c : cases) {
        tree.Write("bin/data.dat", c.content);
        double expected;
        std::memcpy(&expected, c.expectedBytes.data(), 8);
        EXPECT_EQ(ReadStateFile(u"bin\\game.exe"), expected) << c.name;
    }
    // The four-byte file is not 0: the next run is quick.
    tree.Write("bin/data.dat", "\x01\x02\x03\x04");
    EXPECT_NE(ReadStateFile(u"bin\\game.exe"), 0.0);
}

TEST_F(StateFile, WritesEightLittleEndianBytesOverAnOlderFile)
{
    tree.Write("data.dat", "an older, longer content");
    WriteStateFile(u"game.exe", 1.25);
    EXPECT_EQ(tree.Read("data.dat"), std::string("\x00\x00\x00\x00\x00\x00\xF4\x3F", 8));
    EXPECT_EQ(ReadStateFile(u"game.exe"), 1.25);
}

TEST_F(StateFile, AFileThatCannotBeCreatedRaisesTheFileCreationErrorNamingIt)
{
    fs::create_directories(tree.Path() / "bin" / "data.dat"); // a folder where the file belongs
    try {
        WriteStateFile(u"bin\\game.exe", 2.0);
        FAIL() << "no error";
    } catch (const platform::EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("bin\\data.dat"), std::string::npos) << e.what();
    }
    // A missing game folder is an error too, not a silent success.
    EXPECT_THROW(WriteStateFile(u"nowhere\\game.exe", 2.0), platform::EFCreateError);
}

} // namespace
