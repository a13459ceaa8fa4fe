// packforge settings: the six settings records, each written exactly as given, and the publisher's
// public key as a resource of its own.
#include "PublishSign.h"
#include "ResourceCommands.h"
#include "config/Signing.h"
#include "config/Settings.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <array>
#include <optional>
#include <ostream>

namespace packforge {
namespace {

// Goes to the output stream with status 0 when help is asked for, and to the error stream with
// status 2 when the arguments are unusable.
const char* const kUsage =
    "usage: packforge settings EXE --address URL --game-path PATH [--shortcut-name NAME]\n"
    "                          [--no-shortcut TEXT] [--spare-text TEXT] [--spare-flag TEXT]\n"
    "                          [--public-key PUB]\n"
    "\n"
    "Writes the launcher's settings into EXE, replacing the ones it holds. Every text is stored as\n"
    "given. --address is the folder the update run reads files.xml from and must end with \"/\".\n"
    "--game-path is the game executable relative to the launcher's folder (not absolute, no \"..\");\n"
    "its folder also holds the state file. The launcher writes a desktop shortcut NAME unless --no-shortcut is anything\n"
    "but exactly \"0\" (default \"0\"; an empty NAME writes none). --spare-text and --spare-flag\n"
    "(default \"\" and \"0\") are stored but not used by the launcher.\n"
    "--public-key PUB (a key file from 'packforge keygen') makes the launcher act only on a files.xml\n"
    "that 'packforge publish --sign' signed with the matching secret key, stored as a resource of\n"
    "its own. Without the option a key already in EXE stays; \"--public-key none\" removes it.\n";

// Relative and inside the launcher's folder: the launcher writes data.dat beside the game and
// starts it, so a path that leaves the folder would write and run a program outside it.
bool IsInsideGamePath(const std::u16string& path)
{
    // A leading separator makes a path absolute or a network path. A colon anywhere is refused as
    // well, which covers both "C:\game.exe" and the drive-relative "C:game.exe".
    if (path.empty() || path[0] == u'\\' || path[0] == u'/' || path.find(u':') != std::u16string::npos)
        return false;
    // Walks the components between separators of either kind. For "bin\game.exe" (12 characters)
    // start goes 0, 4, 13, and 13 ends the loop. The bound is <= because a path ending in a
    // separator leaves start equal to the size, where compare still accepts an empty last
    // component.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = path.size();
        // Compares whole components, so "a\..\b" is refused while "v1..2\game.exe" passes.
        if (path.compare(start, end - start, u"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool IsPlainHttp(const std::u16string& address)
{
    std::u16string scheme = address.substr(0, 7);
    for (char16_t& c : scheme)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return scheme == u"http://";
}

// Ties an option's name to the index of its record. The entries must stay in record order, because
// RunSettings also reads kOptions[r].name to name record r in an error.
struct Option
{
    const char* name;
    size_t record;
};

// Records in stored order: spare text, address, shortcut name, no-shortcut, spare flag, game path.
constexpr Option kOptions[] = {
    {"--spare-text", 0},  {"--address", 1},    {"--shortcut-name", 2},
    {"--no-shortcut", 3}, {"--spare-flag", 4}, {"--game-path", 5},
};

} // namespace

// Works in two stages: the arguments are parsed and checked first, with status 2 on a mistake, and
// only then is EXE opened through a ResourceWriter. Everything is set on that one writer and saved
// once at the end, so an exception on the way returns 1 without reaching Save.
int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsHelp(args)) {
        out << kUsage;
        return 0;
    }
    // EXE has to come first; an option in its place means it was left out.
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        err << kUsage;
        return 2;
    }
    // Empty optionals tell "not given" from "given as empty text", which both the duplicate check
    // and the defaults need.
    std::array<std::optional<std::string>, 6> given;
    std::optional<std::string> publicKeyFile;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const Option* option = nullptr;
        for (const auto& o : kOptions)
            if (name == o.name)
                option = &o;
        // Handled apart from kOptions because the key is not one of the six records. An empty
        // value is refused here, whereas a record option such as "--shortcut-name=" accepts one.
        if (name == "--public-key") {
            if (!value && i + 1 < args.size())
                value = args[++i];
            if (!value || value->empty() || publicKeyFile) {
                err << "packforge settings: --public-key " << (publicKeyFile ? "given twice" : "needs a key file") << "\n";
                return 2;
            }
            publicKeyFile = value;
            continue;
        }
        if (!option) {
            err << "packforge settings: unknown argument '" << args[i] << "'\n" << kUsage;
            return 2;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                err << "packforge settings: " << name << " needs a value\n";
                return 2;
            }
            // The next argument is taken as it stands, even when it starts with "--", and the
            // increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        if (given[option->record]) {
            err << "packforge settings: " << name << " given twice\n";
            return 2;
        }
        given[option->record] = value;
    }
    // Records 1 and 5 are the address and the game path. An empty value passes this test; an empty
    // game path is then refused by IsInsideGamePath, while an empty address only draws the warning
    // below.
    if (!given[1] || !given[5]) {
        err << "packforge settings: --address and --game-path are required\n" << kUsage;
        return 2;
    }

    SettingsRecords records;
    // The address and the game path are required (checked above).
    const char* const defaults[6] = {"", "", "", "0", "0", ""};
    for (size_t r = 0; r < records.size(); ++r) {
        // The two branches differ in type, so the result is a temporary std::string; binding it to
        // the reference keeps it alive to the end of this pass.
        const std::string& text = given[r] ? *given[r] : defaults[r];
        if (!ArgumentText(text, records[r])) {
            err << "packforge settings: " << kOptions[r].name << " is not valid UTF-8\n";
            return 2;
        }
    }
    // Checked on the UTF-16 text that is stored, after the conversion above.
    if (!IsInsideGamePath(records[5])) {
        err << "packforge settings: --game-path must be relative to the launcher's folder, without \"..\"\n";
        return 2;
    }
    // Only a warning: the records are still written and the status can still be 0.
    if (records[1].empty() || records[1].back() != u'/')
        err << "warning: the address does not end with \"/\"; the launcher will refuse to update from it\n";

    const std::string& exe = args[0];
    try {
        platform::ResourceWriter writer(platform::FromUtf8(exe));
        writer.Set(platform::ResourceType::RcData, kSettingsResourceId, EncodeSettings(records));
        // An optional without a value compares unequal to "none", so when the option is absent
        // neither branch runs and a key already in EXE stays.
        if (publicKeyFile == "none") {
            writer.Remove(platform::ResourceType::RcData, kPublicKeyResourceId);
        } else if (publicKeyFile) {
            // Read before Save, so a key file that makes this throw keeps the new settings from
            // being saved too.
            const PublicKey key = ReadPublicKeyFile(*publicKeyFile);
            writer.Set(platform::ResourceType::RcData, kPublicKeyResourceId, std::vector<uint8_t>(key.begin(), key.end()));
        }
        // Looks through the writer's entries after the Set or Remove above, so that a key EXE
        // already held counts like one given now. This relies on Entries showing changes that are
        // not saved yet.
        bool holdsKey = false;
        for (const auto& entry : writer.Entries())
            holdsKey = holdsKey || (entry.type == platform::ResourceType::RcData && entry.name.Matches(kPublicKeyResourceId));
        // Both messages concern a launcher left without a key and change neither the result nor
        // the status; the stronger one is for plain http.
        if (!holdsKey && IsPlainHttp(records[1]))
            err << "warning: the address is plain http:// and the launcher holds no public key: anyone on the\n"
                   "         network path can change what it installs and runs. Use https://, or sign files.xml\n"
                   "         (packforge keygen, publish --sign, settings --public-key).\n";
        else if (!holdsKey)
            err << "note: with a public key (--public-key) the launcher also refuses a list that was changed on "
                   "the server itself or an older one served again; https protects only the way there.\n";
        writer.Save();
    } catch (const platform::Exception& e) {
        err << "packforge settings: " << e.what() << "\n";
        return 1;
    }
    out << "settings written into " << exe << "\n";
    return 0;
}

} // namespace packforge
