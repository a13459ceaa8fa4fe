// The publisher's side of signed manifests: keygen's key files, settings --public-key and its
// checks on the address and the game path, publish --sign.
#include "Publish.h"
#include "PublishSign.h"
#include "ResourceCommands.h"
#include "config/Settings.h"
#include "config/Signing.h"
#include "ManifestTrust.h"
#include "platform/Resources.h"
#include "support/FakeLauncher.h"
#include "support/TempTree.h"

#include "support/PackforgeCommand.h"
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using platform::ResourceType;

namespace {

CommandResult Settings(const std::vector<std::string>& args)
{
    return RunCommand(packforge::RunSettings, args);
}

// The name is a path without extension: the key files appear as name.key and name.pub. What the
// command prints is dropped, so callers judge it by its exit status.
int Keygen(const std::string& name)
{
    std::ostringstream out, err;
    return packforge::RunKeygen({name}, out, err);
}

// Read in the system's form (the bundle on Linux, the resource section on Windows) from the
// launcher copy, which the process takes for its own executable.
std::optional<std::vector<uint8_t>> StoredKey(const FakeLauncher&)
{
    return platform::LoadResourceData(ResourceType::RcData, kPublicKeyResourceId);
}

TEST(PackforgeKeygen, WritesAPairWhoseSecretOnlyTheOwnerReadsAndNeverReplacesOne)
{
    TempTree tree;
    const std::string name = (tree.Path() / "pub").string();
    ASSERT_EQ(Keygen(name), 0);
    // Both files are read back through the parsers, so the test covers the written form and not
    // just the keys in memory.
    const auto secret = ParseSecretKeyText(tree.Read("pub.key"));
    const auto publicKey = ParsePublicKeyText(tree.Read("pub.pub"));
    ASSERT_TRUE(secret && publicKey);
    const std::string message = "<files/>";
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    // A signature made with one file's key and checked with the other's shows that the two halves
    // belong together.
    EXPECT_TRUE(VerifyDetached(bytes, SignDetached(bytes, *secret), *publicKey));

    const std::string before = tree.Read("pub.key");
    // A second run under the same name has to fail and leave the secret key byte for byte as it
    // was; replacing it would lose the key that matches public halves already handed out.
    EXPECT_EQ(Keygen(name), 1);
    EXPECT_EQ(tree.Read("pub.key"), before);
    // Either half of one pair swapped for another's is not a secret key.
    std::string mixed = SecretKeyText(*secret);
    // Both texts are complete keys of their own pairs. Characters 44 to 87 are taken from the
    // other one and the first 44 are kept, so the parser has to notice that the halves disagree,
    // not that the text has a wrong length.
    const std::string other = SecretKeyText(GenerateKeyPair().secretKey);
    mixed.replace(44, 44, other.substr(44, 44));
    EXPECT_FALSE(ParseSecretKeyText(mixed));

#ifdef _WIN32
    // GTEST_SKIP returns from the test, so it has to stand after the checks that hold on Windows
    // too; they have run by now.
    GTEST_SKIP() << "all but the owner-only mode of the secret key: Windows has no such mode bits (access is "
                    "the folder's ACL)";
#endif
    // The mask keeps the nine read, write and execute bits, and the comparison is exact: a bit for
    // the group or for others fails it, and so does a missing owner bit.
    EXPECT_EQ(fs::status(name + ".key").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PackforgeSettings, RefusesAGamePathOutsideTheLaunchersFolder)
{
    TempTree tree;
    FakeLauncher launcher(tree.Path());
    // Two dots count when they are a whole path component: "..game.exe" and "a..b/game.exe" pass,
    // "a/../game.exe" and "system\.." do not. Backslashes separate components on Linux as well.
    const std::pair<const char*, bool> paths[] = {
        {"system\\game.exe", true}, {"game.exe", true},     {"..game.exe", true},      {"a..b/game.exe", true},
        {"/usr/bin/game", false},   {"\\game.exe", false},  {"C:\\game.exe", false},   {"..\\game.exe", false},
        {"a/../game.exe", false},   {"system\\..", false}, {"../../bin/sh", false},
    };
    for (const auto& [path, accepted] : paths) {
        SCOPED_TRACE(path);
        // Read again for each path, because the accepted ones before it have changed the launcher.
        const std::string before = tree.Read("launcher");
        const auto result = Settings({launcher.PathText(), "--address", "https://h/", "--game-path", path});
        // A bad argument ends with status 2, unlike the unusable key file in the next test, which
        // ends with 1.
        EXPECT_EQ(result.status, accepted ? 0 : 2) << result.err;
        if (!accepted) {
            EXPECT_NE(result.err.find("--game-path must be relative"), std::string::npos) << result.err;
            EXPECT_EQ(tree.Read("launcher"), before);
        }
    }
}

TEST(PackforgeSettings, StoresThePublicKeyApartAndWarnsOfPlainHttpWithoutOneAndSaysWhatOneAddsToHttps)
{
    TempTree tree;
    FakeLauncher launcher(tree.Path());
    const KeyPair pair = GenerateKeyPair();
    tree.Write("p.pub", PublicKeyText(pair.publicKey));
    tree.Write("p.key", SecretKeyText(pair.secretKey));
    tree.Write("junk.pub", "not a key\n");
    const std::string pub = (tree.Path() / "p.pub").string();
    const std::string warning = "warning: the address is plain http://";
    const std::string note = "note: with a public key (--public-key) the launcher also refuses";

    // The steps run in order on one launcher, so each starts with the key the one before left.
    struct Step
    {
        const char* name;
        std::vector<std::string> extra;
        const char* address;
        int status;
        // Whether a key is stored after the step, be it newly set or left from an earlier one. A
        // refused file therefore still expects true: the key from the step before has to survive.
        bool keyAfter;
        bool warns;
        bool notes = false; // one line on what a key adds to https
    };
    // Moving a row changes what later rows mean. "a key stays when not given" passes no key and
    // relies on the one stored by the row above it, and "none removes it" needs a key to remove.
    const Step steps[] = {
        {"http without a key warns", {}, "http://h/", 0, false, true},
        {"upper-case scheme is the same", {}, "HTTP://h/", 0, false, true},
        {"https without a key says what one adds", {}, "https://h/", 0, false, false, true},
        {"https with a key is quiet", {"--public-key", pub}, "https://h/", 0, true, false},
        {"http with a key is quiet", {"--public-key", pub}, "http://h/", 0, true, false},
        {"a key stays when not given", {}, "http://h/", 0, true, false},
        {"a secret key file gives its public half",
         {"--public-key", (tree.Path() / "p.key").string()},
         "http://h/",
         0,
         true,
         false},
        {"a file that is no key is refused",
         {"--public-key", (tree.Path() / "junk.pub").string()},
         "http://h/",
         1,
         true,
         false},
        {"none removes it", {"--public-key", "none"}, "http://h/", 0, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<std::string> args = {launcher.PathText(), "--address", step.address, "--game-path", "g.exe"};
        args.insert(args.end(), step.extra.begin(), step.extra.end());
        const auto result = Settings(args);
        EXPECT_EQ(result.status, step.status) << result.err;
        // Compared with the expected flag instead of just searched for, so a warning that appears
        // where it should not fails as well.
        EXPECT_EQ(result.err.find(warning) != std::string::npos, step.warns) << result.err;
        EXPECT_EQ(result.err.find(note) != std::string::npos, step.notes) << result.err;
        if (step.status == 0) {
            // Counting line ends catches extra output that the two searches miss: the note takes
            // one line, the warning three, and a quiet step prints nothing. A refused step is left
            // out because it prints its own error.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), step.notes   ? 1
                                                                              : step.warns ? 3
                                                                                           : 0)
                << result.err;
        }
        // Checked after refused steps too, since those must not touch the stored key.
        const auto stored = StoredKey(launcher);
        EXPECT_EQ(stored.has_value(), step.keyAfter);
        if (stored) {
            // The resource holds the bare key bytes, not the text form of the .pub file.
            EXPECT_EQ(*stored, std::vector<uint8_t>(pair.publicKey.begin(), pair.publicKey.end()));
        }
        // The six settings records are the same resource as ever.
        if (step.status == 0) {
            EXPECT_TRUE(platform::LoadResourceData(ResourceType::RcData, kSettingsResourceId).has_value());
        }
    }

    // The last step removed the key, so it is stored once more for inspect to show.
    ASSERT_EQ(Settings({launcher.PathText(), "--address", "https://h/", "--game-path", "g.exe", "--public-key", pub})
                  .status,
              0);
    std::ostringstream out, err;
    ASSERT_EQ(packforge::RunInspect({launcher.PathText()}, out, err), 0) << err.str();
    std::string text = PublicKeyText(pair.publicKey);
    // Drops the last character of the key file's text, so that the rest can be found within a line
    // of the output.
    text.pop_back();
    EXPECT_NE(out.str().find("publisher key (RCDATA 64833, 32 bytes): Ed25519 " + text), std::string::npos)
        << out.str();
}

TEST(PackforgePublish, SignsTheExactManifestWithARisingSerial)
{
    TempTree tree({{"game/a.txt", "a"}, {"game/sub/b.txt", "b"}});
    const KeyPair pair = GenerateKeyPair();
    tree.Write("p.key", SecretKeyText(pair.secretKey));
    packforge::PublishOptions options;
    // The launcher to check against is not set here, and signing goes through without one; the
    // test after this one sets it.
    options.gameDir = tree.Path() / "game";
    options.outDir = tree.Path() / "www";
    options.sign = tree.Path() / "p.key";

    // Empty during the first run, so the comparison of serials starts with the second.
    std::optional<uint64_t> last;
    // Both runs publish into the same folder, so the second finds the list written by the first
    // and has to go beyond its serial.
    for (int run = 0; run < 2; ++run) {
        std::ostringstream out, err;
        ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
        const std::string manifest = tree.Read("www/files.xml");
        const std::string signature = tree.Read("www/files.xml.sig");
        // The signature is checked against the bytes as they lie on disk. Rewriting the list after
        // signing, even its white space, would break this.
        EXPECT_TRUE(VerifyDetached(std::span(reinterpret_cast<const uint8_t*>(manifest.data()), manifest.size()),
                                   std::span(reinterpret_cast<const uint8_t*>(signature.data()), signature.size()),
                                   pair.publicKey));
        const auto serial = ManifestSerial(manifest);
        ASSERT_TRUE(serial);
        if (last) {
            EXPECT_GT(*serial, *last);
        }
        last = serial;
        // The opening characters of the secret key file must not turn up among the messages.
        EXPECT_EQ(err.str().find(tree.Read("p.key").substr(0, 20)), std::string::npos);
    }

    // Unsigned again: the old signature goes with the list it belonged to.
    options.sign.reset();
    std::ostringstream out, err;
    ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
    EXPECT_FALSE(tree.Exists("www/files.xml.sig"));
    // An unsigned list carries no serial, although the signed one it replaces had one.
    EXPECT_FALSE(ManifestSerial(tree.Read("www/files.xml")));

    // A key file that is not a secret key stops the publish before anything is written.
    tree.Write("bad.key", PublicKeyText(pair.publicKey));
    // The file holds a well-formed public key, so it is refused for its kind and not because it
    // cannot be read.
    options.sign = tree.Path() / "bad.key";
    const std::string before = tree.Read("www/files.xml");
    std::ostringstream out2, err2;
    EXPECT_EQ(packforge::Publish(options, out2, err2, false), 1);
    EXPECT_NE(err2.str().find("is not a secret key"), std::string::npos) << err2.str();
    EXPECT_EQ(tree.Read("www/files.xml"), before);
}

// Publishes tree/game into tree/www, signed with key (written as tree/p.key).
packforge::PublishOptions SignedPublish(const TempTree& tree, const SecretKey& key)
{
    // The options carry the path of the key file and not the key, so p.key has to stay in place
    // until Publish has run.
    tree.Write("p.key", SecretKeyText(key));
    packforge::PublishOptions options;
    options.gameDir = tree.Path() / "game";
    options.outDir = tree.Path() / "www";
    options.sign = tree.Path() / "p.key";
    return options;
}

TEST(PackforgePublish, SignsOnlyWithALauncherThatHoldsTheKeyUnlessTheChangeIsMeant)
{
    TempTree tree({{"game/a.txt", "a"}, {"game/b.txt", "b"}});
    FakeLauncher launcher(tree.Path());
    const KeyPair pair = GenerateKeyPair();
    const KeyPair other = GenerateKeyPair();
    packforge::PublishOptions options = SignedPublish(tree, pair.secretKey);
    // Names the launcher whose stored key Publish compares with the signing key.
    options.self = launcher.Path();
    // Writes the key straight into the launcher's resources, without going through the settings
    // command.
    auto hold = [&launcher](const PublicKey& key) {
        launcher.Set(ResourceType::RcData, kPublicKeyResourceId, std::vector<uint8_t>(key.begin(), key.end()));
    };

    struct Step
    {
        const char* name;
        std::function<void()> setUp;
        bool changeKey;
        int status;
        const char* message; // a part of the error, or nullptr
    };
    // The launcher keeps its key from step to step. The third step sets nothing up, so it meets
    // the same foreign key that the second was refused for, and changeKey alone makes the
    // difference.
    const Step steps[] = {
        {"a launcher without a key is refused", [] {}, false, 1, "holds no public key"},
        {"another key is refused", [&] { hold(other.publicKey); }, false, 1, "holds another public key than"},
        {"--change-key publishes the other key on purpose", [] {}, true, 0, nullptr},
        {"the signing key's own half is accepted", [&] { hold(pair.publicKey); }, false, 0, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.setUp();
        options.changeKey = step.changeKey;
        // Noted before each run: a refused publish must not bring a list into being where there
        // was none.
        const bool listedBefore = tree.Exists("www/files.xml");
        std::ostringstream out, err;
        EXPECT_EQ(packforge::Publish(options, out, err, false), step.status) << err.str();
        if (step.message) {
            EXPECT_NE(err.str().find(step.message), std::string::npos) << err.str();
            // The error also has to say which launcher was looked at.
            EXPECT_NE(err.str().find(launcher.PathText()), std::string::npos) << err.str();
            EXPECT_EQ(tree.Exists("www/files.xml"), listedBefore);
        } else {
            EXPECT_TRUE(tree.Exists("www/files.xml.sig"));
        }
    }
}

TEST(PackforgePublish, RefusesASerialItCannotAdvance)
{
    TempTree tree({{"game/a.txt", "a"}, {"game/b.txt", "b"}});
    const KeyPair pair = GenerateKeyPair();
    packforge::PublishOptions options = SignedPublish(tree, pair.secretKey);
    // The second number is the largest 64-bit value, where adding one would wrap to 0. The first
    // still has room in 64 bits, so it is refused by a set limit and not by overflow.
    for (const char* serial : {"9999999999999999999", "18446744073709551615"}) {
        SCOPED_TRACE(serial);
        const std::string before = std::string("<?xml version=\"1.0\"?>\n<files serial=\"") + serial + "\"/>\n";
        tree.Write("www/files.xml", before);
        std::ostringstream out, err;
        EXPECT_EQ(packforge::Publish(options, out, err, false), 1);
        EXPECT_NE(err.str().find(std::string("carries serial ") + serial), std::string::npos) << err.str();
        EXPECT_EQ(tree.Read("www/files.xml"), before);
        // The refusal has to come before the game's files are packed, so no object may be left
        // behind either.
        EXPECT_FALSE(tree.Exists("www/a.txt.bz2"));
    }
    // The last one a launcher accepts is still written.
    tree.Write("www/files.xml", "<files serial=\"9999999999999999998\"/>");
    std::ostringstream out, err;
    ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
    // 9999999999999999998 plus one gives the very value that was refused above as a starting
    // point: it may be written, but not advanced. A list without a serial would fail here too,
    // because an empty optional equals no number.
    EXPECT_EQ(ManifestSerial(tree.Read("www/files.xml")), 9999999999999999999u);
}

} // namespace
