// A launcher that holds its publisher's key, against the real script: it acts on files.xml only
// when files.xml.sig verifies over its exact bytes and its serial is not older than the last one
// it accepted; a launcher without a key runs as it always did and never asks for a signature.
#include "support/EngineRig.h"
#include "support/FakeLauncher.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include "ManifestTrust.h"
#include "Publish.h"
#include "config/Signing.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kGame = {
    {"game.exe", "#!/bin/sh\necho game\n"},
    {"data/world.pak", std::string(5000, 'w')},
    {"readme.txt", "Welcome.\n"},
};

// A missing file reads as an empty string, the same as an empty one. The refusal test relies on
// this to tell whether serial.dat was there before the run.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream is a temporary, closed at the end of the statement, so
// the bytes are in the file on return.
void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Returns the raw signature bytes, not text, in the form files.xml.sig is served. Tests use it to
// sign a manifest they changed themselves, without publishing again.
std::string Sign(const std::string& body, const SecretKey& key)
{
    const auto signature = SignDetached(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()), key);
    return std::string(signature.begin(), signature.end());
}

// Members are public because the tampering functions in the table below work on the fixture from
// outside. Their order matters: inst is built from box, and cwd, declared last, is destroyed
// first, while the temporary folders still exist.
class SignedManifest : public ::testing::Test
{
public:
    TempTree game{kGame};
    TempTree served;
    TempTree box; // the installation is box/inst
    fs::path inst = box.Path() / "inst";
    KeyPair publisher = GenerateKeyPair();
    std::unique_ptr<FakeLauncher> launcher;
    std::unique_ptr<PhpServer> server;
    std::unique_ptr<ScopedCurrentDir> cwd;

    // The installation folder has to exist before it becomes the current one and gets its
    // launcher. No key is set here, so a test that does not call HoldKey runs a launcher without
    // one.
    void SetUp() override
    {
        fs::create_directory(inst);
        cwd = std::make_unique<ScopedCurrentDir>(inst);
        launcher = std::make_unique<FakeLauncher>(inst);
        PublishSigned();
        server = std::make_unique<PhpServer>(served.Path());
    }

    // The game as it is now, signed with the publisher's key (kept only while it signs).
    void PublishSigned()
    {
        // The key file lies in box beside inst, not inside it, so it can never appear among the
        // installed files.
        const fs::path keyFile = box.Path() / "publisher.key";
        WriteFile(keyFile, SecretKeyText(publisher.secretKey));
        packforge::PublishOptions options;
        options.gameDir = game.Path();
        options.outDir = served.Path();
        options.sign = keyFile;
        std::ostringstream out, err;
        ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
        fs::remove(keyFile);
    }

    void HoldKey(const PublicKey& key) const
    {
        launcher->Set(platform::ResourceType::RcData, kPublicKeyResourceId,
                      std::vector<uint8_t>(key.begin(), key.end()));
    }

    std::string Manifest() const { return ReadFile(served.Path() / "files.xml"); }
    // Throws when the manifest has no serial, so it must not be called once a test has cut the
    // serial out.
    uint64_t Serial() const { return ManifestSerial(Manifest()).value(); }

    // Everything but the launcher itself that the run left in the installation.
    std::vector<std::string> Installed() const
    {
        // Folder iteration has no fixed order, so the names are sorted before tests compare them
        // with a literal list. Separators are made generic for the same reason.
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(inst))
            if (e.is_regular_file() && e.path().filename() != "launcher")
                names.push_back(fs::relative(e.path(), inst).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Gives method and path in the order the requests came, for example "GET /files.xml", so that
    // one comparison covers what was asked, in which order, and that nothing else was.
    std::vector<std::string> RequestedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& r : server->Requests())
            paths.push_back(r.method + " " + r.path);
        return paths;
    }
};

struct Tamper
{
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture; whatever they need comes
    // through the fixture.
    void (*apply)(SignedManifest& test);
    const char* message; // a part of the message box's text
};

void PrintTo(const Tamper& tamper, std::ostream* out)
{
    *out << tamper.name;
}

// Each entry damages a publication that is otherwise good, after SetUp has signed it, and names
// the words that tell its refusal from the others.
const Tamper kRefused[] = {
    {"unsigned", [](SignedManifest& t) { fs::remove(t.served.Path() / "files.xml.sig"); }, "No valid signature"},
    {"signature of another size",
     [](SignedManifest& t) { WriteFile(t.served.Path() / "files.xml.sig", "<html>404 Not Found</html>"); },
     "No valid signature"},
    {"tampered after signing",
     [](SignedManifest& t) {
         std::string body = t.Manifest();
         // The searched text is 6 characters long, so at is the first character of the first hash.
         // A '0' becomes '1' and anything else becomes '0': the byte always changes and the length
         // never does.
         const size_t at = body.find("hash=\"") + 6;
         body[at] = body[at] == '0' ? '1' : '0';
         WriteFile(t.served.Path() / "files.xml", body);
     },
     "does not match"},
    {"one byte added after signing",
     [](SignedManifest& t) { WriteFile(t.served.Path() / "files.xml", t.Manifest() + "\n"); }, "does not match"},
    {"signed with another key",
     [](SignedManifest& t) {
         // The signature is well formed and covers the right bytes; only the key that made it is
         // wrong.
         WriteFile(t.served.Path() / "files.xml.sig", Sign(t.Manifest(), GenerateKeyPair().secretKey));
     },
     "does not match"},
    {"signed without a serial",
     [](SignedManifest& t) {
         std::string body = t.Manifest();
         // Cuts out the whole attribute with its leading space. The searched text is 9 characters,
         // so for serial="42" the closing quote is found at at + 11 and 12 characters are erased.
         const size_t at = body.find(" serial=\"");
         body.erase(at, body.find('"', at + 9) + 1 - at);
         WriteFile(t.served.Path() / "files.xml", body);
         // Signed again with the right key, so that the signature holds and the missing serial is
         // the only reason left to refuse.
         WriteFile(t.served.Path() / "files.xml.sig", Sign(body, t.publisher.secretKey));
     },
     "no serial"},
    {"older than the one accepted",
     [](SignedManifest& t) { WriteFile(t.inst / "serial.dat", std::to_string(t.Serial() + 1) + "\n"); }, "is older"},
};

class RefusedManifest : public SignedManifest, public ::testing::WithParamInterface<Tamper>
{
};

TEST_P(RefusedManifest, IsNeitherCheckedNorFetchedNorRun)
{
    HoldKey(publisher.publicKey);
    GetParam().apply(*this);
    // Read after the tampering, since the case with an older list writes serial.dat itself.
    const std::string serialBefore = ReadFile(inst / "serial.dat");
    // Differs from the published readme.txt, so a run that went on to the files would show by
    // replacing it.
    box.Write("inst/readme.txt", "the player's own text\n");

    EngineRig rig(platform::FromUtf8(server->BaseUrl()));
    ASSERT_TRUE(rig.RunAndWait());

    // The exact list proves that the run stopped after the signature: no batch and no single
    // object was asked for. The signature is requested even in the case where it was removed.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"GET /files.xml", "GET /files.xml.sig"}));
    std::vector<std::string> expected{"readme.txt"};
    // Appending keeps the list sorted, as Installed returns it: "readme.txt" comes before
    // "serial.dat".
    if (!serialBefore.empty())
        expected.insert(expected.end(), "serial.dat");
    EXPECT_EQ(Installed(), expected);
    EXPECT_EQ(box.Read("inst/readme.txt"), "the player's own text\n");
    EXPECT_EQ(ReadFile(inst / "serial.dat"), serialBefore);
    ASSERT_EQ(rig.Captions(), std::vector<std::string>{"Unable to download..."});
    EXPECT_NE(rig.Texts()[0].find(GetParam().message), std::string::npos) << rig.Texts()[0];
    EXPECT_NE(rig.Texts()[0].find("Nothing was changed"), std::string::npos);
    EXPECT_TRUE(rig.start.enabled); // the run ended through its failure path
}

// Test names may hold only letters, digits and underscores, so "signed with another key" becomes
// "signed_with_another_key". The cast is needed because isalnum is undefined for negative char
// values.
INSTANTIATE_TEST_SUITE_P(WithAKey, RefusedManifest, ::testing::ValuesIn(kRefused), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(SignedManifest, CorrectlySignedRunsAndKeepsItsSerial)
{
    HoldKey(publisher.publicKey);
    // The same serial as last time is the same list again: it is accepted.
    for (int run = 0; run < 2; ++run) {
        EngineRig rig(platform::FromUtf8(server->BaseUrl()), true);
        ASSERT_TRUE(rig.RunAndWait());
        // The streamed text is evaluated only when the check fails, that is when there is a box,
        // so index 0 is valid.
        EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
        EXPECT_EQ(Installed(),
                  (std::vector<std::string>{"data.dat", "data/world.pak", "game.exe", "readme.txt", "serial.dat"}));
        for (const auto& [path, content] : kGame)
            EXPECT_EQ(box.Read("inst/" + path), content) << path;
        EXPECT_EQ(ReadFile(inst / "serial.dat"), std::to_string(Serial()) + "\n");
        // Requests are not cleared between the runs, so the count is 1 after the first and 2 after
        // the second: the signature is fetched anew each time.
        EXPECT_EQ(server->Count("GET", "/files.xml.sig"), static_cast<size_t>(run + 1));
    }
}

TEST_F(SignedManifest, ASignedListWithPatchesUpdatesByThem)
{
    HoldKey(publisher.publicKey);
    // Random bytes hardly compress, so the whole object stays large beside a patch for a small
    // change.
    std::string pak = RandomBytes(200000, 1);
    const auto publish = [&] {
        game.Write("data/world.pak", pak);
        PublishSigned();
    };
    // The first version is published and installed before the change, which gives the second
    // publication an older version to make a patch from, and the installation the file that patch
    // applies to.
    publish();
    {
        EngineRig rig(platform::FromUtf8(server->BaseUrl()), true);
        ASSERT_TRUE(rig.RunAndWait());
        EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    }
    // Overwrites 3000 of the 200000 bytes and keeps the size, so the two versions differ in one
    // short stretch.
    pak.replace(50000, 3000, std::string(3000, 'p'));
    publish();
    const std::string list = Manifest();
    // Without a patch in the list, the rest of the test would say nothing about patching.
    ASSERT_NE(list.find("<patch from=\""), std::string::npos) << list;

    // Drops the requests of the first run, so the indexes below count from the second run's
    // manifest.
    server->ClearRequests();
    EngineRig rig(platform::FromUtf8(server->BaseUrl()), true);
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    // Compared inside EXPECT_TRUE so that a failure does not print 200000 bytes twice.
    EXPECT_TRUE(box.Read("inst/data/world.pak") == pak);
    EXPECT_EQ(ReadFile(inst / "serial.dat"), std::to_string(Serial()) + "\n");
    const std::vector<std::string> asked = RequestedPaths();
    ASSERT_EQ(asked.size(), 3u) << "files.xml, its signature and one batch";
    EXPECT_EQ(asked[2], "POST /download.php");
    ASSERT_TRUE(server->Requests()[2].files);
    ASSERT_EQ(server->Requests()[2].files->size(), 1u);
    EXPECT_TRUE(server->Requests()[2].files->front().ends_with(".patch"));
}

TEST_F(SignedManifest, AKeyedLauncherWithTheGameInAFolderInstallsAFreshFolder)
{
    HoldKey(publisher.publicKey);
    EngineRig rig(platform::FromUtf8(server->BaseUrl()), false, u"system\\game.exe");
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    // With the game's program in a subfolder, serial.dat and data.dat are expected in that folder,
    // while the game's files keep their listed paths under the installation's root.
    EXPECT_EQ(ReadFile(inst / "system" / "serial.dat"), std::to_string(Serial()) + "\n");
    EXPECT_TRUE(fs::is_regular_file(inst / "system" / "data.dat"));
    for (const auto& [path, content] : kGame)
        EXPECT_EQ(box.Read("inst/" + path), content) << path;
}

TEST_F(SignedManifest, SerialDatIsNeverWrittenThroughALinkNorReadFromAFifo)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links and FIFOs (MinGW makes none)";
#else
    HoldKey(publisher.publicKey);
    const std::string elsewhere = "the player's own file\n";
    struct Case
    {
        const char* name;
        // A std::function, unlike the pointer in Tamper, because these lambdas capture the paths
        // local to this test.
        std::function<void()> setUp;
        bool installs;       // the run goes on and installs the game
        const char* warning; // a part of the warning box that names serial.dat, or nullptr
    };
    const fs::path other = box.Path() / "other.txt";
    // A link or FIFO under the name stops the run, while a regular file with unusable content only
    // warns and is replaced. The 20 digit number is still below the uint64_t limit of
    // 18446744073709551615, so a reader that checked for overflow alone would accept it.
    const Case cases[] = {
        {"a hard link",
         [&] {
             WriteFile(other, elsewhere);
             fs::create_hard_link(other, inst / "serial.dat");
         },
         true, "It does not hold a serial number"},
        {"a symbolic link",
         [&] {
             WriteFile(other, elsewhere);
             fs::create_symlink(other, inst / "serial.dat");
         },
         false, "It is a link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((inst / "serial.dat").c_str(), 0600), 0); }, false, "It is a link"},
        {"empty", [&] { WriteFile(inst / "serial.dat", ""); }, true, "It does not hold a serial number"},
        {"garbage",
         [&] {
             // The literal is split because a hex escape takes every hex digit that follows:
             // unsplit, the E of ELF would become part of it.
             WriteFile(inst / "serial.dat", "\x7f"
                                            "ELF garbage");
         },
         true, "does not hold"},
        {"50 MB", [&] { WriteFile(inst / "serial.dat", std::string(50'000'000, '7')); }, true, "does not hold"},
        {"20 digits", [&] { WriteFile(inst / "serial.dat", "12345678901234567890\n"); }, true, "does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so that its presence after the run means that this case made a
        // link to it.
        fs::remove(other);
        // The entries are copied into a vector first, because deleting from a folder while
        // iterating over it leaves open what the iterator still returns. A link is removed itself,
        // not what it points at.
        for (const auto& e : std::vector<fs::directory_entry>(fs::directory_iterator(inst), {}))
            if (e.path().filename() != "launcher")
                fs::remove_all(e.path());
        c.setUp();
        EngineRig rig(platform::FromUtf8(server->BaseUrl()));
        // Opening a FIFO for reading can block until someone writes to it, so the wait is limited
        // and a hang is reported as a failure of this case.
        ASSERT_TRUE(rig.RunAndWait(60)) << "the run hangs";
        ASSERT_FALSE(rig.Texts().empty());
        EXPECT_EQ(rig.Captions()[0], "Warning");
        EXPECT_NE(rig.Texts()[0].find((inst / "serial.dat").string()), std::string::npos) << rig.Texts()[0];
        EXPECT_NE(rig.Texts()[0].find(c.warning), std::string::npos) << rig.Texts()[0];
        if (fs::exists(other)) {
            // In the hard link case the run also stores a new serial. The other name keeps its old
            // text only if serial.dat was replaced by a new file and not rewritten in place.
            EXPECT_EQ(ReadFile(other), elsewhere) << "written through the link";
        }
        if (c.installs) {
            // The warning is the only box: the unusable content counts as no serial, and the
            // accepted list's serial takes its place.
            EXPECT_EQ(rig.Texts().size(), 1u) << rig.Texts().back();
            EXPECT_EQ(ReadFile(inst / "serial.dat"), std::to_string(Serial()) + "\n");
            EXPECT_EQ(box.Read("inst/readme.txt"), kGame.at("readme.txt"));
        } else {
            // Refused by name before any file of the game is written.
            ASSERT_EQ(rig.Texts().size(), 2u);
            EXPECT_NE(rig.Texts()[1].find("serial.dat"), std::string::npos) << rig.Texts()[1];
            EXPECT_FALSE(fs::exists(inst / "readme.txt"));
        }
    }
#endif
}

TEST_F(SignedManifest, WithoutAKeyTheRunNeverAsksForTheSignature)
{
    // Even a broken signature is not looked at: the launcher holds no key.
    WriteFile(served.Path() / "files.xml.sig", "garbage");
    EngineRig rig(platform::FromUtf8(server->BaseUrl()), true);
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    // Without a key no serial.dat is written either, unlike in the signed run, which leaves the
    // same files and that one more.
    EXPECT_EQ(Installed(), (std::vector<std::string>{"data.dat", "data/world.pak", "game.exe", "readme.txt"}));
    EXPECT_EQ(server->Count("GET", "/files.xml.sig"), 0u);
}

TEST_F(SignedManifest, ADamagedKeyRefusesEveryList)
{
    // The resource is present but holds 31 bytes. This must not count as having no key, or a
    // damaged launcher would accept unsigned lists.
    launcher->Set(platform::ResourceType::RcData, kPublicKeyResourceId, std::vector<uint8_t>(31, 7));
    EngineRig rig(platform::FromUtf8(server->BaseUrl()));
    ASSERT_TRUE(rig.RunAndWait());
    // The signature is not even asked for, since there is no usable key to check it with.
    EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"GET /files.xml"});
    EXPECT_TRUE(Installed().empty());
    ASSERT_EQ(rig.Texts().size(), 1u);
    EXPECT_NE(rig.Texts()[0].find("key is damaged"), std::string::npos);
}

} // namespace
