// The desktop shortcut as a desktop entry: where it goes, what it runs, and names or paths that
// must not change either.
#include "platform/Desktop.h"
#include "platform/Shortcut.h"
#include "platform/Text.h"
#include "platform/posix/DesktopEntry.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// HOME and XDG_CONFIG_HOME pointed at a temporary tree for one test.
class ScopedHome
{
public:
    // Saves both variables before changing either, since the destructor puts back what was saved.
    // With XDG_CONFIG_HOME unset, the configuration folder is .config under the temporary home,
    // even on a machine that sets the variable.
    explicit ScopedHome(const fs::path& home)
    {
        Save("HOME", savedHome);
        Save("XDG_CONFIG_HOME", savedConfig);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~ScopedHome()
    {
        Restore("HOME", savedHome);
        Restore("XDG_CONFIG_HOME", savedConfig);
    }

private:
    static void Save(const char* name, std::optional<std::string>& value)
    {
        // The value is copied because a later setenv may invalidate the pointer from getenv. A
        // variable that was not set leaves the optional empty, which keeps it apart from one set
        // to an empty string.
        if (const char* v = std::getenv(name))
            value = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        // An unset variable must be removed again; setting it to an empty string would leave a
        // different environment to the tests that follow.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> savedHome;
    std::optional<std::string> savedConfig;
};

// Returns the value of the Exec key without its line end. The entry must hold such a line and a
// newline after it.
std::string ExecLine(const std::string& entry)
{
    // The leading newline makes the key match only at the start of a line. It and "Exec=" are the
    // 6 characters skipped; the second search starts one further, past that newline. In
    // "a\nExec=b\n" start is 1, the value begins at 7 and the next newline is at 8, so the length
    // is 8 - 1 - 6 = 1.
    const size_t start = entry.find("\nExec=");
    return entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
}

} // namespace

TEST(DesktopShortcut, ExecHoldsTheProgramAsOneQuotedArgument)
{
    // The Exec value as a desktop reads it: value escapes ("\\" for "\") over the quoting rules
    // ("\" before " ` $ \ inside the quotes) and "%%" for "%".
    struct Case
    {
        std::u16string target;
        std::string exec;
    };
    // Both layers show in the third case: quoting turns the quote character into \" and the value
    // escape then doubles the backslash, giving \\". Spaces, ";", "~" and "#" need no escape
    // inside the quotes and stay as they are.
    const Case cases[] = {
        {u"/games/varnoth/launcher", R"("/games/varnoth/launcher")"},
        {u"/my games/launcher", R"("/my games/launcher")"},
        {u"/a\"b/launcher", R"("/a\\"b/launcher")"},
        {u"/a$HOME`id`/launcher", R"("/a\\$HOME\\`id\\`/launcher")"},
        {u"/100%/launcher", R"("/100%%/launcher")"},
        {u"/x;rm -rf ~ #/launcher", R"("/x;rm -rf ~ #/launcher")"},
    };
    for (const Case& c : cases) {
        const std::string entry = platform::DesktopEntryText(c.target, u"Varnoth", u"/games/varnoth/", u"Play Varnoth");
        EXPECT_EQ(ExecLine(entry), c.exec) << platform::ToUtf8(c.target);
    }
}

TEST(DesktopShortcut, EntryNamesTheLauncherItsFolderAndTheDescription)
{
    // The folder begins with a space on purpose. A reader drops blanks after the "=", so a leading
    // one has to be written as \s to survive.
    const std::string entry =
        platform::DesktopEntryText(u"/games/v/launcher", u"Varnoth", u" /games/v/", u"Play Varnoth");
    // The whole text is compared, so the order of the keys and the final newline count as well.
    EXPECT_EQ(entry, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Version=1.0\n"
                     "Name=Varnoth\n"
                     "Comment=Play Varnoth\n"
                     "Exec=\"/games/v/launcher\"\n"
                     "Path=\\s/games/v/\n"
                     "Icon=/games/v/launcher\n"
                     "Terminal=false\n"
                     "Categories=Game;\n");
}

TEST(DesktopShortcut, IsWrittenIntoTheDesktopFolderOfTheUserDirsFile)
{
    // The value in the file is quoted and starts with $HOME, so the lookup has to skip the comment
    // line, strip the quotes and put in the home folder.
    TempTree home(std::map<std::string, std::string>{
        {".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"}});
    // A folder name other than "Desktop" shows that the answer comes from the file and not from a
    // fixed default.
    fs::create_directories(home.Path() / "Schreibtisch");
    ScopedHome scoped(home.Path());
    EXPECT_EQ(platform::DesktopDirectory(), platform::FromUtf8((home.Path() / "Schreibtisch").string()));

    platform::CreateDesktopIcon(u"/games/v/launcher", u"Varnoth", u"/games/v/", u"Play Varnoth");
    const fs::path file = home.Path() / "Schreibtisch/Varnoth.desktop";
    ASSERT_TRUE(fs::exists(file));
    // Many desktops start an entry from the desktop folder only when it is executable, so the
    // owner's bit has to be set on the file.
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Written anew at every start.
    platform::CreateDesktopIcon(u"/games/w/launcher", u"Varnoth", u"/games/w/", u"Play Varnoth");
    // The second call uses the same name with another target, so finding the new path proves that
    // an existing entry is overwritten and not kept.
    EXPECT_NE(home.Read("Schreibtisch/Varnoth.desktop").find("Exec=\"/games/w/launcher\""), std::string::npos);
}

TEST(DesktopShortcut, NamesThatWouldLeaveTheDesktopFolderWriteNothing)
{
    TempTree home;
    // The folder "sub" exists, so "sub/inner" could be written if the name were let through; a
    // missing folder must not be what stops it. There is no user-dirs.dirs file here, so the
    // directory falls back to Desktop under the home.
    fs::create_directories(home.Path() / "Desktop/sub");
    ScopedHome scoped(home.Path());
    EXPECT_EQ(platform::DesktopDirectory(), platform::FromUtf8((home.Path() / "Desktop").string()));
    for (const std::u16string name : {u"", u"../escaped", u"sub/inner", u"..\\escaped", u"sub\\inner"})
        platform::CreateDesktopIcon(u"/games/v/launcher", name, u"/games/v/", u"Play Varnoth");
    size_t files = 0;
    // The count starts at the home folder, not at Desktop, because "../escaped" would land one
    // level above the desktop.
    for (const auto& e : fs::recursive_directory_iterator(home.Path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 0u);
}
