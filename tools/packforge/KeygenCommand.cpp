// packforge keygen: the publisher's signing key pair for files.xml.
#include "Command.h"
#include "PublishSign.h"
#include "config/Signing.h"
#include "platform/Exception.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace packforge {
namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: packforge keygen NAME\n"
    "\n"
    "Writes a new Ed25519 key pair for signing files.xml: NAME.key, the secret key (readable by\n"
    "you only; keep it off the update server and out of version control), and NAME.pub, the\n"
    "public key to give to 'packforge settings --public-key'. Refuses to replace either file.\n"
    "Then publish with 'packforge publish --sign NAME.key'.\n";

// Sets the permissions while the file is still empty, so the secret is never readable by others.
void WriteNew(const fs::path& path, const std::string& text, fs::perms perms)
{
    {
        // Append mode creates a missing file but does not empty an existing one.
        std::ofstream create(path, std::ios::binary | std::ios::app);
        if (!create)
            throw platform::Exception("cannot create " + path.string());
    }
    std::error_code ec;
    // "replace" sets exactly the given permissions, whatever the process's default mask gave the
    // new file.
    fs::permissions(path, perms, fs::perm_options::replace, ec);
    if (ec)
        throw platform::Exception("cannot restrict the permissions of " + path.string() + ": " + ec.message());
    // The file exists by now, so reopening it with trunc keeps the permissions set above.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test matters: buffered text may reach the disk only now, and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out)
        throw platform::Exception("cannot write " + path.string());
}

} // namespace

// Checks both target names before it generates anything, then writes the secret file first and the
// public one second. Returns 0 for success or help, 2 for wrong arguments and 1 for an existing
// file or a failure.
int RunKeygen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
    // A leading dash is refused so that a mistyped option does not end up as a file name such as
    // "-x.key".
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        err << kUsage;
        return 2;
    }
    // The ending is added to the text and does not replace an extension: "release.v1" gives
    // "release.v1.key".
    const fs::path secretPath = args[0] + ".key";
    const fs::path publicPath = args[0] + ".pub";
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing also counts as
    // existing. Following it would report nothing there, and the key would then be written to
    // wherever the link points.
    for (const fs::path& p : {secretPath, publicPath})
        if (fs::exists(fs::symlink_status(p, ec))) {
            err << "packforge keygen: " << p.string() << " exists; not replaced\n";
            return 1;
        }
    try {
        const KeyPair pair = GenerateKeyPair();
        std::string secretText = SecretKeyText(pair.secretKey);
        WriteNew(secretPath, secretText, fs::perms::owner_read | fs::perms::owner_write);
        std::fill(secretText.begin(), secretText.end(), '\0');
        // The public key may be read by everyone but changed by its owner alone; the secret key
        // above gives group and others no access.
        WriteNew(publicPath, PublicKeyText(pair.publicKey),
                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    } catch (const platform::Exception& e) {
        // If the public half fails, the secret file goes too, so no half pair stays behind and
        // NAME.key does not block the next attempt. The error code keeps a failed removal from
        // throwing.
        fs::remove(secretPath, ec);
        err << "packforge keygen: " << e.what() << "\n";
        return 1;
    }
    out << "secret key: " << secretPath.string() << " (owner only)\npublic key: " << publicPath.string() << "\n";
    return 0;
}

namespace {

// Built during static initialisation, so the command is in the list before main() looks it up.
// RunKeygen takes its streams as parameters, and the console is bound here.
const Registration registration({"keygen", "write a key pair for signing files.xml",
                                 [](const std::vector<std::string>& args) {
                                     return RunKeygen(args, std::cout, std::cerr);
                                 }});

} // namespace
} // namespace packforge
