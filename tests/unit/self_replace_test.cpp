// The launcher replacing itself: when it fetches, where the new file goes, what the script says,
// and every way the replacement is refused. Objects are read through file:// (through the PHP
// server on Windows); the script start and the terminate request are recorded.
#include "SelfReplace.h"
#include "support/Bzip2Util.h"
#include "support/PhpServer.h"
#include "support/EngineRig.h"
#include "support/SelfUpdateRig.h"

#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

// The content of the launcher to be installed. The running file in these tests holds "old
// launcher", so the two digests differ.
const std::string kNew = "new launcher, version 2";

// Changes the ASCII letters only and leaves every other byte alone.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Runs the replacement against a temporary installation and a folder of published objects. The
// test framework builds a new fixture for each test, so recorded starts, boxes and files do not
// carry over from one test to the next.
class ReplaceSelfTest : public ::testing::Test
{
protected:
    // Gives back what ReplaceSelf returns: 0 when the launcher is already the right one and the
    // run goes on, 1 when the script has been started, -1 when the replacement was refused or
    // failed.
    int Replace(const File& self, const std::string& base)
    {
        // The thread is set up anew on each call, which lets a test call this in a loop with other
        // entries.
        h.NewThread(platform::FromUtf8(base), false);
        const int result = h.ReplaceSelf(self);
        // What was queued for the window has to be worked off first, or the status checks that
        // follow could still see the old text.
        h.gui.Drain();
        return result;
    }

    std::string Script() const { return rig.install.Read(kUpdateScript); }

    // No script on disk, no script run and no request to end: the three things that together would
    // replace the launcher.
    void ExpectNothingStarted()
    {
        EXPECT_FALSE(rig.install.Exists(kUpdateScript));
        EXPECT_TRUE(rig.starts.Starts().empty());
        EXPECT_EQ(rig.terminate.Count(), 0);
    }

    // The outcome shared by the failures before the script stage: the status line tells of the
    // failed update and the running launcher stays in charge.
    void ExpectCouldNotUpdate()
    {
        EXPECT_EQ(h.status.tag, 3);
        EXPECT_EQ(h.status.caption, u"Could not update files");
        ExpectNothingStarted();
    }

    // Declared before the engine, so the installation and the recorders outlive it: members are
    // destroyed in reverse order.
    SelfUpdateRig rig;
    EngineRig h;

    // Empty as long as no request was made, which is how the tests tell a refusal before the fetch
    // from a failure during it.
    std::string Fetched() { return h.SharedRequest().LastAddress(); }
};

TEST_F(ReplaceSelfTest, OwnDigestEqualToTheManifestsGoesOnWithoutARequest)
{
    // The entry is made from the running file's own content, so its digest matches and there is
    // nothing to replace.
    const File self = SelfUpdateRig::SelfEntry(u"tool.exe", "old launcher");
    // Nothing listens there: a request would fail and show a box.
    EXPECT_EQ(Replace(self, PhpServer::DeadAddress()), 0);
    EXPECT_TRUE(Fetched().empty());
    EXPECT_TRUE(h.messages.Messages().empty());
    EXPECT_TRUE(h.log.Events().empty());
    ExpectNothingStarted();
}

TEST_F(ReplaceSelfTest, BareNameGoesBesideTheRunningFileAndIsRenamedByTheScript)
{
    const File self = rig.Publish(u"tool.exe", kNew);
    // Asserted, since without a finished replacement there would be no script to look at below.
    ASSERT_EQ(Replace(self, rig.FileBase()), 1);

    // The running file must still be whole here: only the script removes it, and the script is
    // recorded, not run.
    EXPECT_EQ(rig.install.Read("tool.exe"), "old launcher");
    EXPECT_EQ(rig.install.Read("tool.exe.new"), kNew);
    // The object carries the file's name with ".bz2" added, directly under the base address.
    EXPECT_EQ(Fetched(), rig.FileBase() + "tool.exe.bz2");
    EXPECT_EQ(h.status.tag, -4);
    EXPECT_EQ(h.status.caption, u"Downloading tool.exe");
    EXPECT_TRUE(h.messages.Messages().empty());

    const std::string script = Script();
    // The script must deal with exactly this process, so its number has to appear in the text.
    const std::string pid = std::to_string(platform::CurrentProcessId());
#ifdef _WIN32
    EXPECT_NE(script.find("taskkill /PID " + pid + "\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("del \"tool.exe\"\r\n"), std::string::npos) << script;
    // The order matters: ren fails while the old name is taken, the start needs the file under its
    // final name, and the script deletes itself last.
    EXPECT_NE(script.find("\r\nren \"tool.exe.new\" \"tool.exe\"\r\nstart \"\" \"tool.exe\"\r\ndel update.bat\r\n"),
              std::string::npos)
        << script;
#else
    // Signal 0 sends nothing and only tells whether the process still exists.
    EXPECT_NE(script.find("kill -0 " + pid + " "), std::string::npos);
    // "--" and the leading "./" keep a name from being read as an option, and single quotes keep
    // the shell from expanding it. The execute bit has to be set before the start, since a plainly
    // written file does not have it.
    EXPECT_NE(script.find("rm -f -- './tool.exe'\nmv -f -- './tool.exe.new' './tool.exe'\n"
                          "chmod +x -- './tool.exe'\n'./tool.exe' &\nrm -f -- \"$0\"\n"),
              std::string::npos)
        << script;
#endif

    // Exactly one start, with the script's full path, and one request to end this process, so that
    // the script can go on with the files.
    const auto starts = rig.starts.Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].scriptPath, platform::FromUtf8((rig.install.Path() / kUpdateScript).string()));
    EXPECT_EQ(starts[0].workingDirectory, u"");
    EXPECT_EQ(rig.terminate.Count(), 1);
    // The receiver holds no list: the run returns at once.
    EXPECT_EQ(h.Receiver().currentFile, nullptr);
}

TEST_F(ReplaceSelfTest, FolderPathIsFetchedWithItsSlashEncodedAndWrittenToThePathItself)
{
    std::filesystem::create_directory(rig.install.Path() / "bin");
    // The path differs from the running file's, so the new launcher can be written to its final
    // place while the old one still runs.
    const File self = rig.Publish(u"bin\\tool.exe", kNew);
    ASSERT_EQ(Replace(self, rig.FileBase()), 1);

    // The list's backslash becomes a slash, which is then percent-encoded, so "bin\tool.exe" is
    // requested as the single segment "bin%2Ftool.exe.bz2".
    EXPECT_EQ(Fetched(), rig.FileBase() + "bin%2Ftool.exe.bz2");
    EXPECT_EQ(rig.install.Read("bin/tool.exe"), kNew);
    EXPECT_FALSE(rig.install.Exists("bin/tool.exe.new"));
    EXPECT_FALSE(rig.install.Exists("tool.exe.new"));
    // The old launcher is left for the script, which deletes it once the process has gone.
    EXPECT_EQ(rig.install.Read("tool.exe"), "old launcher");

    const std::string script = Script();
#ifdef _WIN32
    // With no ".new" file there is nothing to rename; the script deletes the old file and starts
    // the new one where it already is.
    EXPECT_EQ(script.find("ren "), std::string::npos) << script;
    EXPECT_NE(script.find("del \"tool.exe\"\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find(":gone\r\nstart \"\" \"bin\\tool.exe\"\r\n"), std::string::npos) << script;
#else
    // The same holds here: no move, but the new path still gets its execute bit before it is
    // started.
    EXPECT_EQ(script.find("mv "), std::string::npos) << script;
    EXPECT_NE(script.find("rm -f -- './tool.exe'\nchmod +x -- './bin/tool.exe'\n'./bin/tool.exe' &\n"),
              std::string::npos)
        << script;
#endif
    EXPECT_EQ(rig.terminate.Count(), 1);
}

// A ".new" beside the path is renamed into place only when it is the launcher the manifest
// names; a stale one must not replace the file just fetched and verified.
TEST_F(ReplaceSelfTest, LeftoverNewFileIsRenamedOnlyWhenItIsTheVerifiedLauncher)
{
    struct Case
    {
        std::string leftover;
        bool renamed;
    };
    // The leftover is either byte for byte the published launcher or something else, which is the
    // one difference between the two rounds.
    for (const Case& c : {Case{kNew, true}, Case{"half of an older download", false}}) {
        SCOPED_TRACE(c.leftover);
        std::filesystem::create_directories(rig.install.Path() / "bin");
        // Written again in each round. The recorded script never runs, so the installed launcher
        // stays old and the second round fetches as the first did.
        rig.install.Write("bin/tool.exe.new", c.leftover);
        const File self = rig.Publish(u"bin\\tool.exe", kNew);
        ASSERT_EQ(Replace(self, rig.FileBase()), 1);

        const std::string script = Script();
#ifdef _WIN32
        // ren takes a path for the old name but a bare name for the new one, so the folder appears
        // only once.
        const bool renamed = script.find("ren \"bin\\tool.exe.new\" \"tool.exe\"\r\n") != std::string::npos;
#else
        const bool renamed = script.find("mv -f -- './bin/tool.exe.new' './bin/tool.exe'\n") != std::string::npos;
#endif
        EXPECT_EQ(renamed, c.renamed) << script;
        // Whatever lies beside it, the file at the path itself is the one just fetched.
        EXPECT_EQ(rig.install.Read("bin/tool.exe"), kNew);
        // Removed so that the second round cannot pass or fail on the script of the first.
        std::filesystem::remove(rig.install.Path() / kUpdateScript);
    }
}

TEST_F(ReplaceSelfTest, DigestMismatchKeepsTheOldLauncher)
{
    File self = rig.Publish(u"tool.exe", kNew);
    // Changed after publishing: the object still unpacks cleanly and to the right length, so only
    // the digest is left to refuse it.
    self.hash = Md5Digest("something else");
    EXPECT_EQ(Replace(self, rig.FileBase()), -1);

    const auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hashes mismatch!");
    EXPECT_EQ(boxes[0].caption, "tool.exe");
    ExpectCouldNotUpdate();
    // The refused download must not have touched the running file.
    EXPECT_EQ(rig.install.Read("tool.exe"), "old launcher");
}

// Every way the new file can fail to arrive whole ends as a failed fetch, with the path shown.
TEST_F(ReplaceSelfTest, FetchThatDoesNotBringTheWholeFileIsAFailure)
{
    const std::string object = Bzip2Compress(kNew);
    struct Case
    {
        const char* name;
        // Keeps a missing object apart from one that exists with no bytes in it.
        std::optional<std::string> body; // nullopt: no object at all
    };
    // The cut object starts as a valid stream and ends in the middle, so the fetch itself works
    // and the fault shows only in the unpacking.
    const Case cases[] = {
        {"missing object", std::nullopt},
        {"empty object", std::string()},
        {"cut object", object.substr(0, object.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes add up over the loop, so the earlier case's must go before this one is judged.
        h.messages.Clear();
        File self = SelfUpdateRig::SelfEntry(u"tool.exe", kNew);
        // Takes away the object of the round before; removing one that is not there is no error.
        std::filesystem::remove(rig.published.Path() / "tool.exe.bz2");
        if (c.body)
            rig.published.Write("tool.exe.bz2", *c.body);
        EXPECT_EQ(Replace(self, rig.FileBase()), -1);

        const auto boxes = h.messages.Messages();
        // Asserted because back() on an empty vector is undefined. More than one box may come, and
        // the last one is the report of the failed fetch.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().caption, "Unable to download...");
        // The path comes first in the text; "tool.exe" has 8 characters.
        EXPECT_EQ(boxes.back().text.substr(0, 8), "tool.exe");
        EXPECT_EQ(boxes.back().icon, platform::MsgIcon::Error);
        ExpectCouldNotUpdate();
        EXPECT_EQ(h.Receiver().currentFile, nullptr);
        // A failed fetch must also close its output file and forget its current entry.
        EXPECT_FALSE(h.Receiver().OutputOpen());
    }
}

// Without "size" and "length" an entry has no bound of its own: an endless object stops at a fixed
// cap, and a signed list, which the publisher's tool always writes both into, is refused.
TEST_F(ReplaceSelfTest, SelfEntryWithoutSizeOrLengthIsBoundedAndRefusedWhenSigned)
{
    // One byte beyond the cap once unpacked, yet a tiny object, since a run of one character
    // compresses to almost nothing: only counting the unpacked bytes can catch it.
    rig.published.Write("tool.exe.bz2", Bzip2Compress(std::string(kUnsizedSelfCap + 1, 'x')));
    File self = SelfUpdateRig::SelfEntry(u"tool.exe", kNew);
    // -1 in both fields stands for an entry that gives neither value.
    self.size = -1;
    self.length = -1;

    // Written out instead of calling Replace because the flag for a signed list has to be passed.
    h.NewThread(platform::FromUtf8(rig.FileBase()), false);
    EXPECT_EQ(h.ReplaceSelf(self, true), -1);
    h.gui.Drain();
    // The refusal comes before any request, so the cap plays no part in this half.
    EXPECT_TRUE(Fetched().empty()) << "fetched " << Fetched();
    ASSERT_EQ(h.messages.Messages().size(), 1u);
    EXPECT_NE(h.messages.Messages()[0].text.find("gives neither the size nor the length"), std::string::npos)
        << h.messages.Messages()[0].text;
    ExpectCouldNotUpdate();

    h.messages.Clear();
    // The same entry in an unsigned list is fetched, and fails once it unpacks past the cap.
    EXPECT_EQ(Replace(self, rig.FileBase()), -1);
    const auto boxes = h.messages.Messages();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find("decodes to more than the " + std::to_string(kUnsizedSelfCap) + " bytes"),
              std::string::npos)
        << boxes[0].text;
    ExpectCouldNotUpdate();
    // Nothing of it stays: no new launcher, no temporary file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(rig.install.Path()))
        ++entries;
    // The one entry is the running launcher.
    EXPECT_EQ(entries, 1u);
}

TEST_F(ReplaceSelfTest, ScriptThatCannotBeStartedIsReportedAndNothingEnds)
{
    const File self = rig.Publish(u"tool.exe", kNew);
    // From here the script start fails with this text, while the fetch and the digest check before
    // it still succeed.
    ScriptStartRecorder failing(u"could not run it");
    EXPECT_EQ(Replace(self, rig.FileBase()), -1);
    const auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Unable to download...");
    EXPECT_NE(boxes[0].text.find("could not run it"), std::string::npos);
    // Checked one by one, because ExpectCouldNotUpdate would also demand that no script file
    // exists. No request to end is made, so the running launcher stays.
    EXPECT_EQ(h.status.tag, 3);
    EXPECT_EQ(rig.terminate.Count(), 0);
}

// Names the script cannot carry as plain data: each is refused before anything is fetched, and
// no script is written.
TEST_F(ReplaceSelfTest, HostileSelfPathsAreRefusedAndNoScriptIsWritten)
{
    // Grouped by what they would do: quotes that end the quoting, "%" and "!" that the command
    // interpreter expands, control characters and line separators, a leading dash read as an
    // option, paths that are absolute or leave the folder, the script's own name in either case, a
    // path without a file name, and lone surrogates, which have no UTF-8 form. The length 7 keeps
    // the NUL inside its string.
    const std::u16string hostile[] = {
        u"a'b.exe",
        u"';reboot;'.exe",
        u"a\"b.exe",
        u"\" & del /q * & \".exe",
        u"a%PATH%b.exe",
        u"a!b!.exe",
        u"a\nb.exe",
        u"tool.exe\r\ncalc.exe",
        u"a\tb.exe",
        std::u16string(u"a\0b.exe", 7),
        u"a\x1b[2Jb.exe",
        u"a\x7f.exe",
        u"a\x85.exe",
        u"a\x2028.exe",
        u"-rf",
        u"--help\\tool.exe",
        u"\\tool.exe",
        u"/tmp/tool.exe",
        u"C:\\tool.exe",
        u"tool.exe:payload",
        u"..\\tool.exe",
        u"bin\\..\\..\\tool.exe",
        platform::FromUtf8(kUpdateScript),
        u".\\" + platform::FromUtf8(Upper(kUpdateScript)),
        u"bin\\",
        u"a\xD800.exe",
        u"a\xDC00\xD800.exe",
    };
    for (const std::u16string& path : hostile) {
        SCOPED_TRACE(platform::ToUtf8(path));
        h.messages.Clear();
        File self = SelfUpdateRig::SelfEntry(path, kNew);
        EXPECT_EQ(Replace(self, rig.FileBase()), -1);
        // The path is judged before the request, so not even the object's address is asked for.
        EXPECT_TRUE(Fetched().empty()) << "fetched " << Fetched();
        const auto boxes = h.messages.Messages();
        // Exactly one box, so each path is refused once and for its name, not again by a later
        // step.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Unable to download...");
        EXPECT_NE(boxes[0].text.find("cannot replace itself"), std::string::npos) << boxes[0].text;
        ExpectCouldNotUpdate();
    }
    // Nothing but the running launcher is in the installation.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(rig.install.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// Here the running file's own name is the unusual one. It goes into the script as well, so it has
// to meet the rules even when the manifest's name is plain. Each name needs a rig of its own,
// hence no shared fixture.
TEST(ReplaceSelf, RunningFileNameTheScriptCannotCarryIsRefused)
{
#ifdef _WIN32
    // "\\" separates folders there; "%" is a name's character that the command interpreter expands.
    const char* const names[] = {"it's.exe", "a%PATH%b.exe", "-tool"};
#else
    // A backslash is an ordinary character in a file name on these systems, but the list's paths
    // use it as a separator.
    const char* const names[] = {"it's.exe", "a\\b.exe", "-tool"};
#endif
    for (const std::string exe : names) {
        SCOPED_TRACE(exe);
        SelfUpdateRig rig(exe);
        EngineRig h;
        // The published name is harmless and its object is complete, so only the running file's
        // name can cause the refusal.
        const File self = rig.Publish(u"tool.exe", kNew);
        h.NewThread(platform::FromUtf8(rig.FileBase()), false);
        EXPECT_EQ(h.ReplaceSelf(self), -1);
        h.gui.Drain();
        // (A "\\" in the name also keeps it from being hashed; that box comes first.)
        const auto boxes = h.messages.Messages();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().text.find("own file name"), std::string::npos) << boxes.back().text;
        EXPECT_FALSE(rig.install.Exists(kUpdateScript));
        // No running file has this name here, so its presence would mean that the new launcher had
        // been written.
        EXPECT_FALSE(rig.install.Exists("tool.exe"));
    }
}

} // namespace
