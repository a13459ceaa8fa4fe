// packforge settings: the six settings records, each written exactly as given.
#include "ResourceCommands.h"
#include "config/Settings.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <array>
#include <optional>
#include <ostream>

namespace packforge {
namespace {

const char* const kUsage =
    "usage: packforge settings EXE --address URL --game-path PATH [--shortcut-name NAME]\n"
    "                          [--no-shortcut TEXT] [--spare-text TEXT] [--spare-flag TEXT]\n"
    "\n"
    "Writes the launcher's settings into EXE, replacing the ones it holds. Every text is stored as\n"
    "given. --address is the folder the update run reads files.xml from and must end with \"/\".\n"
    "--game-path is the game executable relative to the launcher's folder; its folder also holds\n"
    "the state file. The launcher writes a desktop shortcut NAME unless --no-shortcut is anything\n"
    "but exactly \"0\" (default \"0\"; an empty NAME writes none). --spare-text and --spare-flag\n"
    "(default \"\" and \"0\") are stored but not used by the launcher.\n";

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

int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsHelp(args)) {
        out << kUsage;
        return 0;
    }
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        err << kUsage;
        return 2;
    }
    std::array<std::optional<std::string>, 6> given;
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
        if (!option) {
            err << "packforge settings: unknown argument '" << args[i] << "'\n" << kUsage;
            return 2;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                err << "packforge settings: " << name << " needs a value\n";
                return 2;
            }
            value = args[++i];
        }
        if (given[option->record]) {
            err << "packforge settings: " << name << " given twice\n";
            return 2;
        }
        given[option->record] = value;
    }
    if (!given[1] || !given[5]) {
        err << "packforge settings: --address and --game-path are required\n" << kUsage;
        return 2;
    }

    SettingsRecords records;
    // The address and the game path are required (checked above).
    const char* const defaults[6] = {"", "", "", "0", "0", ""};
    for (size_t r = 0; r < records.size(); ++r) {
        const std::string& text = given[r] ? *given[r] : defaults[r];
        if (!ArgumentText(text, records[r])) {
            err << "packforge settings: " << kOptions[r].name << " is not valid UTF-8\n";
            return 2;
        }
    }
    if (records[1].empty() || records[1].back() != u'/')
        err << "warning: the address does not end with \"/\"; the launcher will refuse to update from it\n";

    const std::string& exe = args[0];
    try {
        platform::ResourceWriter writer(platform::FromUtf8(exe));
        writer.Set(platform::ResourceType::RcData, kSettingsResourceId, EncodeSettings(records));
        writer.Save();
    } catch (const platform::Exception& e) {
        err << "packforge settings: " << e.what() << "\n";
        return 1;
    }
    out << "settings written into " << exe << "\n";
    return 0;
}

} // namespace packforge
