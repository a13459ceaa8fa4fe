// The replacement script's text in both forms, and which names it can carry. Running update.sh
// for real is in the integration tests.
#include "UpdateScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Takes its values in the order the tests read them: the process to end, the old executable's
// name, the path to start afterwards, and whether a ".new" file has to be moved into place. Name
// and path are separate because the two can differ.
UpdateScriptInput Input(uint64_t pid, std::u16string exe, std::u16string path, bool renameNew)
{
    UpdateScriptInput input;
    input.processId = pid;
    input.exeName = std::move(exe);
    input.selfPath = std::move(path);
    input.renameNew = renameNew;
    return input;
}

TEST(UpdateBat, HasItsLinesWithCrLfInTheInterpretersCodePage)
{
    // The whole text is compared, so a changed, missing or reordered line fails. ping serves as
    // the pause: -n 3 waits about two seconds and -n 2 about one. The loop starts at tries=0 and
    // leaves once tries reaches 28, so a file that stays locked holds the script for roughly 30
    // seconds, after which it goes on to :gone.
    const std::string expected = "@echo off\r\n"
                                 "chcp 65001\r\n"
                                 "taskkill /PID 4711\r\n"
                                 "ping 127.0.0.1 -n 3 > nul\r\n"
                                 "del \"tool.exe\"\r\n"
                                 "set tries=0\r\n"
                                 ":old\r\n"
                                 "if not exist \"tool.exe\" goto gone\r\n"
                                 "if %tries% geq 28 goto gone\r\n"
                                 "set /a tries+=1 > nul\r\n"
                                 "ping 127.0.0.1 -n 2 > nul\r\n"
                                 "del \"tool.exe\"\r\n"
                                 "goto old\r\n"
                                 ":gone\r\n"
                                 "ren \"tool.exe.new\" \"tool.exe\"\r\n"
                                 "start \"\" \"tool.exe\"\r\n"
                                 "del update.bat\r\n";
    EXPECT_EQ(UpdateBatText(Input(4711, u"tool.exe", u"tool.exe", true)), expected);
}

// cmd's ren refuses a path as the new name: for a launcher in a folder the old one would be
// deleted and the new one never put in its place.
TEST(UpdateBat, RenamesALauncherInAFolderToItsNameAlone)
{
    // The second path mixes both separators. The folder part stays as written in ren's source and
    // in start, while ren's target is cut to what follows the last separator: "a/b\tool.exe.new"
    // becomes "tool.exe".
    for (const std::u16string path : {u"bin\\tool.exe", u"a/b\\tool.exe"}) {
        const std::string bat = UpdateBatText(Input(9, u"tool.exe", path, true));
        // Copying the UTF-16 units one by one into bytes gives valid UTF-8 here because both paths
        // are plain ASCII.
        const std::string utf8(path.begin(), path.end());
        // The leading line break ties the match to the beginning of a line, and the joined text
        // also proves that start follows the rename directly.
        EXPECT_NE(bat.find("\r\nren \"" + utf8 + ".new\" \"tool.exe\"\r\nstart \"\" \"" + utf8 + "\"\r\n"),
                  std::string::npos)
            << bat;
    }
}

TEST(UpdateBat, LeavesOutTheRenameAndWritesNamesAsUtf8)
{
    // Old name and new path differ here, so the test shows which goes where: exeName in each del
    // and in the existence check, selfPath in start. The u-umlaut takes two bytes in UTF-8 and
    // each of the Japanese letters three.
    EXPECT_EQ(UpdateBatText(Input(8, u"Spiel \u00fc.exe", u"bin\\\u30e9\u30f3\u30c1\u30e3\u30fc.exe", false)),
              "@echo off\r\n"
              "chcp 65001\r\n"
              "taskkill /PID 8\r\n"
              "ping 127.0.0.1 -n 3 > nul\r\n"
              "del \"Spiel \xc3\xbc.exe\"\r\n"
              "set tries=0\r\n"
              ":old\r\n"
              "if not exist \"Spiel \xc3\xbc.exe\" goto gone\r\n"
              "if %tries% geq 28 goto gone\r\n"
              "set /a tries+=1 > nul\r\n"
              "ping 127.0.0.1 -n 2 > nul\r\n"
              "del \"Spiel \xc3\xbc.exe\"\r\n"
              "goto old\r\n"
              ":gone\r\n"
              "start \"\" \"bin\\\xe3\x83\xa9\xe3\x83\xb3\xe3\x83\x81\xe3\x83\xa3\xe3\x83\xbc.exe\"\r\n"
              "del update.bat\r\n");
}

TEST(UpdateScripts, WriteProcessIdsOfAnyLengthInFull)
{
    // 2147483647 is the largest signed 32-bit number and the last id the shell script accepts; the
    // next test begins one above it.
    for (uint64_t pid : {1ull, 42ull, 1234567ull, 2147483647ull}) {
        const std::string sh = UpdateShText(Input(pid, u"tool", u"tool", false));
        EXPECT_NE(sh.find("kill -0 " + std::to_string(pid) + " 2>/dev/null"), std::string::npos) << sh;
        EXPECT_NE(sh.find("then kill " + std::to_string(pid) + " 2>/dev/null; fi"), std::string::npos) << sh;
    }
    // Windows process ids are unsigned 32-bit numbers, so the batch form has to carry values up to
    // 4294967295, which the shell form leaves out.
    for (uint64_t pid : {1ull, 42ull, 1234567ull, 4294967295ull}) {
        const std::string bat = UpdateBatText(Input(pid, u"tool.exe", u"tool.exe", false));
        EXPECT_NE(bat.find("\r\ntaskkill /PID " + std::to_string(pid) + "\r\n"), std::string::npos) << bat;
    }
}

// "kill 0" would signal the script's own group, and a number beyond the pid range may wrap to -1
// (every process of the user) in some shells.
TEST(UpdateSh, NeverSignalsAProcessIdOutsideThePidRange)
{
    // Zero, the first number past the signed 32-bit range, and the two values that turn into -1
    // when cut to 32 or 64 signed bits.
    for (uint64_t pid : {0ull, 2147483648ull, 4294967295ull, 18446744073709551615ull}) {
        const std::string sh = UpdateShText(Input(pid, u"tool", u"tool", false));
        // Searching for the bare word covers both the "kill -0" probe and the real signal, so
        // neither may appear in the script.
        EXPECT_EQ(sh.find("kill"), std::string::npos) << sh;
    }
}

TEST(UpdateSh, QuotesEveryPathAndRunsTheStepsInOrder)
{
    const std::string sh = UpdateShText(Input(77, u"tool", u"bin\\my tool", true));
    // The "./" keeps the shell from looking a bare name up in PATH and keeps a leading dash from
    // being read as an option. Backslashes become slashes, since sh would take "bin\my tool" for a
    // single file name. The "&" lets the script go on to delete itself while the launcher runs.
    const std::string steps = "rm -f -- './tool'\n"
                              "mv -f -- './bin/my tool.new' './bin/my tool'\n"
                              "chmod +x -- './bin/my tool'\n"
                              "'./bin/my tool' &\n"
                              "rm -f -- \"$0\"\n";
    // Has to stop the test on failure: with a shorter script the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(sh.size(), steps.size());
    EXPECT_EQ(sh.substr(sh.size() - steps.size()), steps);
    // The wait comes first: nothing is touched while the old process may still run.
    EXPECT_LT(sh.find("while kill -0 77"), sh.find("rm -f"));
    // "#!/bin/sh" and its line feed are ten characters. They must be the very first bytes, or the
    // system does not recognise the interpreter line.
    EXPECT_EQ(sh.substr(0, 10), "#!/bin/sh\n");
}

TEST(ScriptNames, OrdinaryAndOddButHarmlessNamesAreCarried)
{
    // Holds characters that are special to cmd or sh when unquoted, both separators, a character
    // outside the 16-bit range and a trailing dash. An empty result means there is no problem.
    for (const std::u16string name :
         {u"tool.exe", u"Game Launcher (x64).exe", u"bin\\sub/tool", u"a$b`c;d&e|f*g?h[i]~{j}",
          u"\u30e9\u30f3\u30c1\u30e3\u30fc", u"controller \U0001F3AE", u"a^b<c>d", u"x-"}) {
        EXPECT_EQ(ScriptNameProblem(name), u"");
        EXPECT_EQ(ScriptSelfPathProblem(name, u"update.sh"), u"");
    }
}

TEST(ScriptNames, SelfPathNamingTheScriptIsRefusedInEitherForm)
{
    // The batch file's last line deletes update.bat, so a launcher of that name would be deleted
    // too. The comparison ignores case here.
    EXPECT_NE(ScriptSelfPathProblem(u"Update.Bat", u"update.bat"), u"");
    // Repeated ".\" prefixes still lead to the same file, so they must not hide the match; the
    // next line shows that a real folder makes it a different file.
    EXPECT_NE(ScriptSelfPathProblem(u".\\.\\update.sh", u"update.sh"), u"");
    EXPECT_EQ(ScriptSelfPathProblem(u"bin\\update.sh", u"update.sh"), u"");
}

} // namespace
