/*
 * Converts between files.xml and ManifestEntry values in both directions. ReadPreviousManifest
 * parses an existing list into a map by path and reports problems in the result instead of
 * throwing them, while ManifestXml turns entries into text and leaves writing the file to its
 * caller. Both must agree on element names, attribute names and the place of the self entry, so a
 * change to one needs the matching change in the other. Timestamps pass through TimestampText and
 * ParseTimestampText as raw bits, so they come back exactly.
 */
#include "PublishManifest.h"

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace packforge {

std::string TimestampText(double timestamp)
{
    // Sixteen digits and the terminating zero. 1.0 gives 3FF0000000000000.
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(std::bit_cast<uint64_t>(timestamp)));
    return text;
}

bool ParseTimestampText(std::string_view text, double& timestamp)
{
    // Sixteen digits fill the 64 bits exactly; a shorter text reads as if it had leading zeros.
    if (text.empty() || text.size() > 16)
        return false;
    uint64_t bits = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        // Each digit shifts in four bits: 'f' or 'F' adds 'f' - 'a' + 10 = 15.
        bits = bits << 4 | static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    // The value is stored before the finite check, so on false it may hold an infinity or NaN, as
    // for 7FF0000000000000. Callers have to reset it, as ReadPreviousManifest does.
    timestamp = std::bit_cast<double>(bits);
    return std::isfinite(timestamp);
}

std::string ManifestPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string PatchName(std::string_view path, std::string_view from)
{
    return std::string(path) + "." + std::string(from) + ".patch";
}

// A missing file gives present false and no error; one that exists but cannot be parsed gives
// present true with error set. Callers need to look at both before using files.
PreviousManifest ReadPreviousManifest(const std::filesystem::path& file)
{
    PreviousManifest previous;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return previous;
    previous.present = true;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) {
        previous.error = parsed.description();
        return previous;
    }
    pugi::xml_node root = doc.document_element();
    if (!root) {
        previous.error = "no document element";
        return previous;
    }
    // Only the first element can be the self entry. A later one of that name is read as an
    // ordinary file.
    bool first = true;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        ManifestEntry entry;
        entry.path = node.attribute("path").as_string();
        entry.hash = node.attribute("hash").as_string();
        // Lower case, so that hashes compare equal to those from HexDigest.
        std::transform(entry.hash.begin(), entry.hash.end(), entry.hash.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        entry.size = node.attribute("size").as_llong(0);
        if (first && std::string_view(node.name()) == "self") {
            previous.self = entry;
            first = false;
            continue;
        }
        first = false;
        // A timestamp that cannot be read counts as none: the file then gets a fresh one.
        if (!ParseTimestampText(node.attribute("timestamp").as_string(), entry.timestamp))
            entry.timestamp = 0;
        entry.critical = std::string_view(node.name()) == "critical";
        // empty() here means that the attribute is absent, so once="" still sets the flag.
        entry.once = !node.attribute("once").empty();
        entry.zstd = std::string_view(node.attribute("codec").as_string()) == "zstd";
        for (pugi::xml_node patch = node.child("patch"); patch; patch = patch.next_sibling("patch"))
            entry.patches.push_back({patch.attribute("from").as_string(), patch.attribute("size").as_llong(0)});
        // Starts from 0, so a list without readable timestamps leaves newest at 0.
        previous.newest = std::max(previous.newest, entry.timestamp);
        // emplace keeps the first entry when a path is listed twice. length is not read back and
        // stays -1, so an entry reused from here is written without it unless the caller sets it.
        previous.files.emplace(entry.path, entry);
    }
    return previous;
}

// Writes the files in the order given, so the caller decides on the sorting.
std::string ManifestXml(const std::optional<ManifestEntry>& self, const std::vector<ManifestEntry>& files)
{
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("files");
    // Has to come before the files, since the reader knows the self entry only as the first
    // element.
    if (self) {
        pugi::xml_node node = root.append_child("self");
        node.append_attribute("path") = self->path.c_str();
        node.append_attribute("hash") = self->hash.c_str();
        node.append_attribute("size") = static_cast<long long>(self->size);
        if (self->length >= 0)
            node.append_attribute("length") = static_cast<long long>(self->length);
    }
    for (const auto& file : files) {
        pugi::xml_node node = root.append_child(file.critical ? "critical" : "file");
        node.append_attribute("path") = file.path.c_str();
        node.append_attribute("hash") = file.hash.c_str();
        node.append_attribute("size") = static_cast<long long>(file.size);
        node.append_attribute("timestamp") = TimestampText(file.timestamp).c_str();
        // 0 is a real length, that of an empty file, and is written; only a negative one is left
        // out.
        if (file.length >= 0)
            node.append_attribute("length") = static_cast<long long>(file.length);
        if (file.once)
            node.append_attribute("once") = "";
        if (file.zstd)
            node.append_attribute("codec") = "zstd";
        for (const auto& patch : file.patches) {
            pugi::xml_node child = node.append_child("patch");
            child.append_attribute("from") = patch.from.c_str();
            child.append_attribute("size") = static_cast<long long>(patch.size);
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

} // namespace packforge
