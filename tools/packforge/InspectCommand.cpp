// packforge inspect: what a launcher executable carries, decoded where the format is known.
#include "ResourceCommands.h"
#include "config/PackFormat.h"
#include "config/Settings.h"
#include "config/Signing.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>

namespace packforge {
namespace {

const char* const kUsage = "usage: packforge inspect EXE\n"
                           "\n"
                           "Shows the resources EXE holds: the settings decoded, the image pack's ids and sizes, the\n"
                           "strings and the fonts.\n";

// Keeps each value on one line of output. Line feed, tab and quote get short escapes and other
// control characters a hex one, so a carriage return shows as \x0d. Bytes from 0x80 up pass
// through unchanged, which leaves UTF-8 letters readable; the cast to unsigned char matters
// because a signed char would make them negative and so less than 0x20.
std::string Quoted(const std::u16string& text)
{
    std::string out = "\"";
    for (char c : platform::ToUtf8(text)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            // An escape such as \x0d takes four characters and the terminating zero.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(c));
            out += buffer;
        } else
            out += c;
    }
    return out + "\"";
}

std::string NameText(const platform::ResourceName& name)
{
    return name.IsId() ? std::to_string(name.Id()) : platform::ToUtf8(name.Name());
}

// Prints the decoded records in stored order. Data that ends too early gives no records and is
// reported on the heading line instead.
void ShowSettings(const std::vector<uint8_t>& stored, std::ostream& out)
{
    out << "settings (RCDATA " << kSettingsResourceId << ", " << stored.size() << " bytes)";
    const auto records = DecodeSettings(stored);
    if (!records) {
        out << ": ends before the sixth record; the launcher treats it as missing and exits\n";
        return;
    }
    out << "\n";
    // Indexed by record number, so the order must match the stored records and there must be a
    // label for each record DecodeSettings returns.
    static const char* const kLabels[] = {"spare text",  "address",    "shortcut name",
                                          "no shortcut", "spare flag", "game path"};
    for (size_t r = 0; r < records->size(); ++r) {
        // Two spaces, a field of 15 and the terminating zero take 18 bytes. The longest label has
        // 13 characters; one longer than 15 would push its value out of the column.
        char label[24];
        std::snprintf(label, sizeof label, "  %-15s", kLabels[r]);
        out << label << Quoted((*records)[r]);
        // Records 3 and 4 are flags stored as text. Both the raw text and the value SettingsFlag
        // reads from it are shown, so an unusual spelling can be seen next to its effect.
        if (r == 3 || r == 4)
            out << " -> " << (SettingsFlag((*records)[r]) ? "true" : "false");
        out << "\n";
    }
    const std::u16string& address = (*records)[1];
    // The empty test comes first because back() needs at least one character.
    if (address.empty() || address.back() != u'/')
        out << "  warning: the address does not end with \"/\"\n";
}

void ShowPublicKey(const std::vector<uint8_t>& stored, std::ostream& out)
{
    out << "publisher key (RCDATA " << kPublicKeyResourceId << ", " << stored.size() << " bytes)";
    // The size must be checked before the copy below: key has a fixed size, and longer data would
    // be written past its end.
    if (stored.size() != kPublicKeyBytes) {
        out << ": not a 32-byte key; the launcher refuses every update\n";
        return;
    }
    PublicKey key;
    std::copy(stored.begin(), stored.end(), key.begin());
    std::string text = PublicKeyText(key);
    // Cuts the last character of the key text so that the rest of the message follows on the same
    // line.
    text.pop_back();
    out << ": Ed25519 " << text << "; the launcher acts only on a signed files.xml\n";
}

// Lists the pack in table order and marks entries that a later one with the same id replaces.
// UnpackPack fills both vectors, and the entry offsets point into plain.
void ShowPack(const std::vector<uint8_t>& stored, std::ostream& out)
{
    out << "image pack (RCDATA " << kPackResourceId << ", " << stored.size() << " bytes)";
    std::vector<uint8_t> plain;
    std::vector<TEntry> entries;
    if (!UnpackPack(stored, plain, entries)) {
        out << ": fails verification; the launcher exits with status 1\n";
        return;
    }
    out << ": verified, " << entries.size() << " entries (table order; of two equal ids the later wins)\n";
    std::map<int32_t, size_t> winner; // id -> index in table order
    // The entries vector runs backwards through the table, and emplace keeps the first index
    // stored for an id, so the last table entry wins. With the ids 7, 5, 7 in the vector, id 7
    // gets table index 2; the later emplace for index 0 changes nothing.
    for (size_t i = 0; i < entries.size(); ++i)
        winner.emplace(entries[i].id, entries.size() - 1 - i);
    out << "  "
        << "         id      offset        size  picture\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        // Turns the table index back into a vector index: with three entries, row 0 is entries[2].
        const TEntry& e = entries[entries.size() - 1 - i];
        // A negative offset counts as no picture. Without the test, the cast would turn it into a
        // huge position.
        const size_t length = e.offset >= 0 ? PngStreamLength(plain, static_cast<size_t>(e.offset)) : 0;
        char line[96];
        // Eleven columns hold the longest 32-bit number, -2147483648, sign included.
        std::snprintf(line, sizeof line, "  %11d %11d %11zu  ", e.id, e.offset, length);
        out << line;
        if (length == 0) {
            out << "not a PNG stream";
        } else {
            // In a PNG, 8 signature bytes, the 4-byte chunk length and the 4-byte type IHDR come
            // before the width, hence 16; the height follows 4 bytes later. This is read only
            // after PngStreamLength has found a stream here.
            const uint8_t* ihdr = plain.data() + e.offset + 16;
            // PNG numbers are big-endian: the bytes 0, 0, 1, 0 give 256. The first byte is widened
            // to unsigned before the shift, since a value of 128 or more would otherwise move into
            // the sign bit of an int.
            const auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; };
            out << be32(ihdr) << "x" << be32(ihdr + 4);
        }
        // Each id was entered in the first loop, so the lookup adds nothing. In the example with
        // 7, 5, 7, row 0 finds winner 2 and is marked as hidden.
        if (winner[e.id] != i)
            out << " (hidden by a later entry)";
        out << "\n";
    }
}

// Goes by the first four bytes alone. The size is tested before each comparison, so short or empty
// data falls through to "data".
std::string FontKind(const std::vector<uint8_t>& data)
{
    if (data.size() >= 4 && std::memcmp(data.data(), "OTTO", 4) == 0)
        return "OpenType (CFF) font";
    if (data.size() >= 4 &&
        (std::memcmp(data.data(), "\x00\x01\x00\x00", 4) == 0 || std::memcmp(data.data(), "true", 4) == 0))
        return "TrueType font";
    if (data.size() >= 4 && std::memcmp(data.data(), "ttcf", 4) == 0)
        return "font collection";
    return "data";
}

} // namespace

// Brings the resources into one list from either source, the appended bundle or the Windows
// resource section, then shows each according to type and id. Returns 2 for wrong arguments and 1
// if the file is missing, its bundle is damaged or an entry cannot be read; a program without
// resources is a valid answer and gives 0.
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsHelp(args)) {
        out << kUsage;
        return 0;
    }
    if (args.size() != 1) {
        err << kUsage;
        return 2;
    }
    const std::string& exe = args[0];
    std::error_code ec;
    // The error_code form gives false for a path that cannot be examined, where the other form
    // would throw.
    if (!std::filesystem::is_regular_file(exe, ec)) {
        err << "packforge inspect: " << exe << " is not a file\n";
        return 1;
    }
    const platform::ResourceFile file(platform::FromUtf8(exe));
    const platform::BundleIndex& index = file.Index();
    std::vector<platform::ResourceData> entries;
    if (index.state == platform::BundleState::Absent) {
        // A Windows launcher keeps its resources in its resource section, read in the system's form.
        try {
            // The writer is used here just to read: Entries() is taken and Save is not called, so
            // inspecting leaves the executable as it was.
            entries = platform::ResourceWriter(platform::FromUtf8(exe)).Entries();
        } catch (const platform::Exception&) {
            entries.clear(); // not a program whose resources this system reads
        }
        if (entries.empty()) {
            out << exe << ": " << index.imageSize << " bytes, no resources\n";
            return 0;
        }
        out << exe << ": " << index.imageSize << " bytes, resource section with " << entries.size() << " resources\n";
    } else if (index.state == platform::BundleState::Damaged) {
        out << exe << ": the resource bundle is damaged; the launcher sees no resources\n";
        return 1;
    } else {
        out << exe << ": executable image " << index.imageSize << " bytes, resource bundle " << index.bundleSize
            << " bytes, " << index.entries.size() << " resources\n";
        for (const auto& entry : index.entries) {
            auto data = file.Read(entry);
            if (!data) {
                err << "packforge inspect: cannot read " << exe << "\n";
                return 1;
            }
            // Gives bundle entries the same shape as those from the resource section, so the loop
            // below need not know where they came from.
            entries.push_back({entry.type, entry.name, std::move(*data)});
        }
    }

    // Strings and unrecognised resources are gathered first and printed after the loop, while
    // settings, key and pack are printed as they are met. The map puts the strings in order of id.
    std::map<uint32_t, std::u16string> strings;
    std::vector<std::string> others;
    for (const auto& entry : entries) {
        const std::vector<uint8_t>& data = entry.data;
        const bool rcdata = entry.type == platform::ResourceType::RcData;
        // IsId() is tested before Id() because a resource can have a name instead of a number;
        // named ones fall through to the last branch.
        if (rcdata && entry.name.IsId() && entry.name.Id() == kSettingsResourceId) {
            ShowSettings(data, out);
        } else if (rcdata && entry.name.IsId() && entry.name.Id() == kPublicKeyResourceId) {
            ShowPublicKey(data, out);
        } else if (rcdata && entry.name.IsId() && entry.name.Id() == kPackResourceId) {
            ShowPack(data, out);
        } else if (entry.type == platform::ResourceType::String && entry.name.IsId()) {
            // UTF-16 needs two bytes for each unit, so data of odd length cannot be decoded and
            // shows a placeholder. If an id occurs twice, the later text replaces the earlier one.
            strings[entry.name.Id()] = platform::FromUtf16Le(data).value_or(u"(odd length)");
        } else {
            std::string line = "  " +
                               std::string(rcdata ? "RCDATA " : "type " + std::to_string(int(entry.type)) + " ") +
                               NameText(entry.name) + ": " + std::to_string(data.size()) + " bytes";
            if (rcdata)
                line += ", " + FontKind(data);
            others.push_back(line);
        }
    }
    if (!strings.empty()) {
        out << "strings (" << strings.size() << ")\n";
        for (const auto& [id, text] : strings)
            out << "  " << id << "  " << Quoted(text) << "\n";
    }
    if (!others.empty()) {
        out << "other resources\n";
        for (const auto& line : others)
            out << line << "\n";
    }
    return 0;
}

} // namespace packforge
