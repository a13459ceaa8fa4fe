/*
 * Runs the packforge commands for strings, fonts, skin images and inspection against a fake
 * launcher, and tests the parser of the strings file directly. Each command gets the launcher's
 * path first and rewrites that file; the tests then read the result back through the platform's
 * resource calls, which take no path and look in the launcher standing in as the current
 * executable. A command's status is 0 for success, 1 for input it refuses and 2 for a wrong
 * command line. Inspection comes last because it reads what the other commands have written.
 */
#include "ResourceCommands.h"
#include "StringsFile.h"
#include "config/PackFormat.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "support/FakeLauncher.h"
#include "support/TempTree.h"

#include "support/PackforgeCommand.h"
#include <gtest/gtest.h>

#include <sstream>

using platform::ResourceType;

namespace {

// Signature, a 13-byte IHDR with the given size, IEND: enough for the tool, not for a decoder.
std::string PngStream(uint32_t width, uint32_t height)
{
    // The pieces that contain zero bytes are built with an explicit length, since a string made
    // from a plain literal would end at the first zero. The whole stream is 45 bytes for any width
    // and height.
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    // PNG stores numbers high byte first: width 852 is written as 00 00 03 54.
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            png += static_cast<char>(v >> s);
    png += std::string("\x08\x06\0\0\0", 5) + "CRC!";
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

std::string ReadText(const std::filesystem::path& path)
{
    const auto bytes = packforge::ReadBinaryFile(path);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(StringsFile, ReadsIdsQuotedTextsAndEscapes)
{
    // Besides the entries, the content holds a byte order mark, a comment, an empty line, both
    // kinds of line ending, blanks around an entry and a last line without a line end. The #
    // inside quotes belongs to the text and starts no comment.
    const std::string content = "\xEF\xBB\xBF# comment\n"
                                "\n"
                                "0\t\"TrajanPro|Trajan Pro\"\r\n"
                                "  2  \"Checking \"   \n"
                                "11\t\"a\\n\\nb \\\"q\\\" \\\\ \\t#\"\n"
                                "65535 \"جاري التحقق %s\"";
    const auto entries = packforge::ParseStringsFile(content, "s.txt");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 0u);
    EXPECT_EQ(entries[0].text, u"TrajanPro|Trajan Pro");
    // The blank inside the quotes is kept while those after the closing quote are dropped; the
    // window's texts such as "Checking " need it.
    EXPECT_EQ(entries[1].text, u"Checking ");
    EXPECT_EQ(entries[2].text, u"a\n\nb \"q\" \\ \t#");
    EXPECT_EQ(entries[3].id, 65535u);
    EXPECT_EQ(entries[3].text, u"جاري التحقق %s");
}

TEST(StringsFile, RejectsMalformedLinesNamingTheLine)
{
    // Each pair is a faulty content and a part of the message it must give. 65536 is one past the
    // highest id, and an empty text is refused because LoadStr answers an absent id with an empty
    // string, so the two could not be told apart.
    const std::pair<std::string, std::string> wrong[] = {
        {"1 text", "expected blanks and a quoted text"},
        {"1\"x\"", "expected blanks and a quoted text"},
        {"x \"t\"", "expected an id"},
        {"65536 \"t\"", "from 0 to 65535"},
        {"1 \"open", "no closing quote"},
        {"1 \"a\" b", "after the closing quote"},
        {"1 \"a\\q\"", "unknown escape"},
        {"1 \"\"", "empty text"},
        {"1 \"\xff\"", "not valid UTF-8"},
        {"1 \"a\"\n1 \"b\"", "s.txt:3: id 1 given twice"},
    };
    for (const auto& [content, message] : wrong) {
        try {
            packforge::ParseStringsFile("# first\n" + content, "s.txt");
            ADD_FAILURE() << "accepted: " << content;
        } catch (const platform::Exception& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("s.txt:", 0), 0u) << what;
            EXPECT_NE(what.find(message.rfind("s.txt", 0) == 0 ? message : "s.txt:2: "), std::string::npos) << what;
            EXPECT_NE(what.find(message), std::string::npos) << what;
        }
    }
}

TEST(PackforgeStrings, ReplacesEveryStringTheExecutableHeld)
{
    TempTree tree({{"first.txt", "1 \"one\"\n2 \"two\"\n3 \"three\"\n"}, {"second.txt", "2 \"zwei\"\n100 \"ذ\"\n"}});
    FakeLauncher launcher(tree.Path());
    ASSERT_EQ(RunCommand(packforge::RunStrings, {launcher.PathText(), (tree.Path() / "first.txt").string()}).status, 0);
    EXPECT_EQ(platform::LoadStr(3), u"three");
    // The second file replaces the whole string table and is not merged into it: ids 1 and 3
    // vanish though the file does not mention them, 2 changes and 100 is new.
    const auto result = RunCommand(packforge::RunStrings, {launcher.PathText(), (tree.Path() / "second.txt").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(platform::LoadStr(1), u"");
    EXPECT_EQ(platform::LoadStr(2), u"zwei");
    EXPECT_EQ(platform::LoadStr(3), u"");
    EXPECT_EQ(platform::LoadStr(100), u"ذ");

    // A strings file that does not exist gives status 1, a missing argument gives 2.
    EXPECT_EQ(RunCommand(packforge::RunStrings, {launcher.PathText(), (tree.Path() / "none.txt").string()}).status, 1);
    EXPECT_EQ(RunCommand(packforge::RunStrings, {launcher.PathText()}).status, 2);
}

TEST(PackforgeFonts, WritesFontFilesUnderTheirNamesAndRefusesOtherFiles)
{
    TempTree tree({{"a.otf", "OTTO and the rest of a font"},
                   {"b.ttf", std::string("\0\x01\0\0 a TrueType font", 20)},
                   {"c.ttf", std::string("\0\x01\0\0 a newer font", 18)},
                   {"notes.txt", "hello, not a font"}});
    FakeLauncher launcher(tree.Path());
    const auto path = [&](const char* name) { return (tree.Path() / name).string(); };
    auto result =
        RunCommand(packforge::RunFonts, {launcher.PathText(), "TRAJANPRO=" + path("a.otf"), "NECKAR=" + path("b.ttf")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Unlike the strings command, this one leaves the fonts it was not given in place. Names match
    // in any case, so neckar replaces the entry written as NECKAR and two fonts remain, not three.
    result = RunCommand(packforge::RunFonts, {launcher.PathText(), "neckar=" + path("c.ttf")});
    ASSERT_EQ(result.status, 0) << result.err;

    const auto font = [](std::u16string_view name) {
        const auto data = platform::LoadResourceData(ResourceType::RcData, name);
        return data ? std::string(data->begin(), data->end()) : std::string("(none)");
    };
    EXPECT_EQ(font(u"TrajanPro"), "OTTO and the rest of a font");
    EXPECT_EQ(font(u"Neckar"), ReadText(path("c.ttf")));
    // In the system's form: the bundle on Linux, the resource section on Windows.
    EXPECT_EQ(platform::ResourceWriter(platform::FromUtf8(launcher.PathText())).Entries().size(), 2u);

    // The refused runs below must leave the launcher byte for byte as it was. The first two fail
    // on the font file (wrong content, no such file), the other two on the argument, which has no
    // name before the path.
    const std::string before = tree.Read("launcher");
    EXPECT_EQ(RunCommand(packforge::RunFonts, {launcher.PathText(), "X=" + path("notes.txt")}).status, 1);
    EXPECT_EQ(RunCommand(packforge::RunFonts, {launcher.PathText(), "X=" + path("none.ttf")}).status, 1);
    EXPECT_EQ(RunCommand(packforge::RunFonts, {launcher.PathText(), path("a.otf")}).status, 2);
    EXPECT_EQ(RunCommand(packforge::RunFonts, {launcher.PathText(), "=" + path("a.otf")}).status, 2);
    EXPECT_EQ(tree.Read("launcher"), before);
    EXPECT_TRUE(launcher.RunsCleanly());
}

TEST(PackforgeSkin, PacksIdNamedPngFilesAndSkipsOthers)
{
    // Only a whole number in its plain spelling counts as an id: 01 and -0 are skipped, since they
    // would be second spellings of 1 and 0. The extension may be in any case, and subfolders are
    // not entered.
    TempTree tree({{"skin/-1.png", PngStream(852, 700)},
                   {"skin/50.png", PngStream(120, 40)},
                   {"skin/150.PNG", PngStream(121, 41)},
                   {"skin/01.png", PngStream(1, 1)},
                   {"skin/-0.png", PngStream(1, 1)},
                   {"skin/readme.txt", "not an image"},
                   {"skin/sub/2.png", PngStream(1, 1)}});
    FakeLauncher launcher(tree.Path());
    const auto result = RunCommand(packforge::RunSkin, {launcher.PathText(), (tree.Path() / "skin").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // A skipped name is reported on the error output but does not fail the run.
    for (const char* skipped : {"01.png", "-0.png", "readme.txt", "sub"})
        EXPECT_NE(result.err.find(std::string("skipping ") + skipped), std::string::npos) << skipped;

    const auto stored = platform::LoadResourceData(ResourceType::RcData, kPackResourceId);
    ASSERT_TRUE(stored);
    std::vector<uint8_t> plain;
    std::vector<TEntry> entries;
    ASSERT_TRUE(UnpackPack(*stored, plain, entries));
    ASSERT_EQ(entries.size(), 3u);
    // The reader lists entries from the last, so the pack holds -1, 50 and 150 in that order. That
    // is the order of the numbers; sorted as text, 150 would come before 50.
    EXPECT_EQ(entries[2].id, -1);
    EXPECT_EQ(entries[2].offset, 0);
    EXPECT_EQ(entries[1].id, 50);
    EXPECT_EQ(entries[0].id, 150);
    const std::string png150 = PngStream(121, 41);
    EXPECT_EQ(std::string(plain.begin() + entries[0].offset, plain.begin() + entries[0].offset + png150.size()),
              png150);
}

TEST(PackforgeSkin, RefusesAFolderWithoutImagesAndFilesThatAreNoPng)
{
    // The cut image ends after 30 bytes, inside the IHDR chunk that runs to byte 33, so its
    // signature is right but the stream never reaches IEND.
    TempTree tree({{"empty/readme.txt", "x"}, {"bad/1.png", "GIF89a"}, {"cut/1.png", PngStream(2, 2).substr(0, 30)}});
    FakeLauncher launcher(tree.Path());
    for (const char* dir : {"empty", "bad", "cut", "missing"})
        EXPECT_EQ(RunCommand(packforge::RunSkin, {launcher.PathText(), (tree.Path() / dir).string()}).status, 1) << dir;
    // None of the four failed runs may leave a pack behind.
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, kPackResourceId));
}

TEST(PackforgeInspect, ShowsSettingsPackStringsAndFonts)
{
    TempTree tree({{"skin/-1.png", PngStream(852, 700)},
                   {"skin/55.png", PngStream(10, 20)},
                   {"s.txt", "0 \"TrajanPro|Trajan Pro\"\n2 \"Checking \"\n"},
                   {"f.otf", "OTTO font bytes"}});
    FakeLauncher launcher(tree.Path());
    const std::string exe = launcher.PathText();

    // A launcher without resources is a normal state to inspect, so the status is still 0.
    auto result = RunCommand(packforge::RunInspect, {exe});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("no resources"), std::string::npos) << result.out;

    ASSERT_EQ(RunCommand(packforge::RunSettings,
                         {exe, "--address", "http://h/x", "--game-path", "system\\g.exe", "--no-shortcut", " 0"})
                  .status,
              0);
    ASSERT_EQ(RunCommand(packforge::RunSkin, {exe, (tree.Path() / "skin").string()}).status, 0);
    ASSERT_EQ(RunCommand(packforge::RunStrings, {exe, (tree.Path() / "s.txt").string()}).status, 0);
    ASSERT_EQ(RunCommand(packforge::RunFonts, {exe, "TRAJANPRO=" + (tree.Path() / "f.otf").string()}).status, 0);

    result = RunCommand(packforge::RunInspect, {exe});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    // The five resources are the settings, the image pack, the font and each of the two strings.
    // The flag given as " 0" reads as true because of its leading blank, while a plain "0" reads
    // as false. The font's 15 bytes are the length of "OTTO font bytes".
    for (const std::string expected :
         {"5 resources", "settings (RCDATA 64832", "address        \"http://h/x\"", "warning: the address does not end",
          "game path      \"system\\g.exe\"", "no shortcut    \" 0\" -> true", "spare flag     \"0\" -> false",
          "image pack (RCDATA 1", "verified, 2 entries", "852x700", "10x20", "strings (2)", "2  \"Checking \"",
          "RCDATA TRAJANPRO: 15 bytes, OpenType (CFF) font"})
        EXPECT_NE(out.find(expected), std::string::npos) << "missing '" << expected << "' in\n" << out;
    // The size column is 11 characters wide and aligned right: a 45-byte image gets nine blanks in
    // front. A change to the table's widths must be made here too.
    const std::string pngSize = std::to_string(PngStream(852, 700).size());
    EXPECT_NE(out.find("         -1           0 " + std::string(11 - pngSize.size(), ' ') + pngSize + "  852x700"),
              std::string::npos)
        << out;

#ifdef _WIN32
    // GTEST_SKIP returns from the test, so on Windows the checks above have already run and still
    // count.
    GTEST_SKIP() << "all but a damaged bundle: a Windows launcher's resources are its resource section, not a "
                    "bundle";
#endif
    // A damaged bundle is reported, not read.
    std::string bytes = tree.Read("launcher");
    // The tenth byte from the end lies in the trailer's version field, which takes bytes 12 to 9
    // from the end.
    bytes[bytes.size() - 10] ^= 0x55;
    tree.Write("launcher", bytes);
    result = RunCommand(packforge::RunInspect, {exe});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("damaged"), std::string::npos) << result.out;
}
