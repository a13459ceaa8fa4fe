// packforge fonts: font files as named resources (the names the string tables' font entries use).
#include "ResourceCommands.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <cstring>
#include <ostream>

namespace packforge {
namespace {

const char* const kUsage = "usage: packforge fonts EXE NAME=FILE...\n"
                           "\n"
                           "Writes each font FILE (TrueType or OpenType) into EXE as the resource NAME, replacing a\n"
                           "resource of that name (names compare without regard to case). The launcher registers the\n"
                           "fonts that its string tables name, e.g. TRAJANPRO and NECKAR.\n";

// TrueType, OpenType (CFF) and collections.
bool LooksLikeFont(const std::vector<uint8_t>& data)
{
    // The first tag contains zero bytes, so the tags are compared with memcmp over exactly four
    // bytes; a string comparison would stop at once.
    static const char* const kTags[] = {"\x00\x01\x00\x00", "OTTO", "true", "ttcf"};
    // Also guarantees that the four bytes compared below exist, even for an empty file.
    if (data.size() < 12)
        return false;
    for (const char* tag : kTags)
        if (std::memcmp(data.data(), tag, 4) == 0)
            return true;
    return false;
}

} // namespace

// Returns 0 for success or help, 2 for arguments it cannot use and 1 when reading, checking or
// writing fails. The fonts are handed to one writer and saved together at the end, so a bad
// argument or file in any position returns before Save is reached.
int RunFonts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsHelp(args)) {
        out << kUsage;
        return 0;
    }
    if (args.size() < 2) {
        err << kUsage;
        return 2;
    }
    try {
        platform::ResourceWriter writer(platform::FromUtf8(args[0]));
        for (size_t i = 1; i < args.size(); ++i) {
            // Splits at the first "=", so the file name may contain more of them: "A=b=c.ttf"
            // gives the name "A" and the file "b=c.ttf".
            const size_t eq = args[i].find('=');
            std::u16string name;
            // Refuses a missing "=", an empty name and an empty file. The npos test must come
            // first, because the later ones calculate with eq. ArgumentText runs last and fills
            // name.
            if (eq == std::string::npos || eq == 0 || eq + 1 == args[i].size() ||
                !ArgumentText(args[i].substr(0, eq), name)) {
                err << "packforge fonts: expected NAME=FILE, got '" << args[i] << "'\n";
                return 2;
            }
            const std::string file = args[i].substr(eq + 1);
            std::vector<uint8_t> data = ReadBinaryFile(file);
            if (!LooksLikeFont(data))
                throw platform::Exception(file + " is not a TrueType or OpenType font file");
            writer.Set(platform::ResourceType::RcData, std::u16string_view(name), std::move(data));
        }
        writer.Save();
        // Counts the arguments after EXE, so a name given twice is counted twice.
        out << args.size() - 1 << " fonts written into " << args[0] << "\n";
    } catch (const std::exception& e) {
        err << "packforge fonts: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace packforge
