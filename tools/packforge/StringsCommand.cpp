// packforge strings: the interface string tables from their source file.
#include "ResourceCommands.h"
#include "StringsFile.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <ostream>

namespace packforge {
namespace {

const char* const kUsage =
    "usage: packforge strings EXE FILE\n"
    "\n"
    "Writes the strings of FILE into EXE, replacing every string it holds. FILE has one string a\n"
    "line: its id, blanks and the text in double quotes (\\n, \\t, \\\" and \\\\ as escapes);\n"
    "lines starting with # are comments. A language block runs from its base id to the first\n"
    "missing id.\n";

} // namespace

int RunStrings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsHelp(args)) {
        out << kUsage;
        return 0;
    }
    if (args.size() != 2) {
        err << kUsage;
        return 2;
    }
    try {
        // The view passed to the parser points into bytes, which therefore has to live through the
        // call. Parsing finishes before EXE is opened, so a malformed line in FILE leaves the
        // executable as it was.
        const std::vector<uint8_t> bytes = ReadBinaryFile(args[1]);
        const auto entries =
            ParseStringsFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), args[1]);
        platform::ResourceWriter writer(platform::FromUtf8(args[0]));
        // Clears the old strings first, because Set below touches only the ids that FILE lists; an
        // id dropped from FILE would otherwise keep its old text.
        writer.RemoveAll(platform::ResourceType::String);
        // Each string becomes a resource of its own under its id, stored as UTF-16 little-endian.
        for (const auto& entry : entries)
            writer.Set(platform::ResourceType::String, entry.id, platform::ToUtf16Le(entry.text));
        writer.Save();
        out << entries.size() << " strings written into " << args[0] << "\n";
    } catch (const std::exception& e) {
        err << "packforge strings: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace packforge
