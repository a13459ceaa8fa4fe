/*
 * Builds the server folder from a list of described files: an entry may leave a compressed object
 * there and adds one node to the manifest. Publish takes the given object bytes or compresses the
 * content, writes them, then describes the entry; files.xml is saved after the loop. The hash is
 * taken from the plain content, while the default size counts the object's bytes.
 */
#include "TestPublisher.h"

#include "EngineRig.h"
#include "ZstdUtil.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

// 1.0 gives "3FF0000000000000"; the buffer holds 16 digits and the closing NUL.
std::string TimestampHex(double timestamp)
{
    uint64_t bits;
    std::memcpy(&bits, &timestamp, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
    return text;
}

void Publish(const fs::path& folder, const std::vector<PublishedFile>& files)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("files");
    for (const PublishedFile& f : files) {
        // Made even when withoutObject is set, because the manifest's default size still needs its
        // length.
        const std::string object = f.object ? *f.object : f.zstd ? ZstdCompress(f.content) : Bzip2(f.content);
        if (!f.withoutObject) {
            // The suffix follows the full name: "a/b.txt" is stored as "a/b.txt.bz2".
            const fs::path target = folder / fs::u8path(f.path + (f.zstd ? ".zst" : ".bz2"));
            fs::create_directories(target.parent_path());
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out.write(object.data(), static_cast<std::streamsize>(object.size()));
            if (!out)
                throw std::runtime_error("cannot write " + target.string());
        }
        std::string manifestPath = f.path;
        for (char& c : manifestPath)
            if (c == '/')
                c = '\\';
        pugi::xml_node node = root.append_child(f.critical ? "critical" : "file");
        node.append_attribute("path") = manifestPath.c_str();
        node.append_attribute("hash") = Md5Hex(f.content).c_str();
        node.append_attribute("size") = static_cast<long long>(f.size ? *f.size : static_cast<int64_t>(object.size()));
        node.append_attribute("timestamp") = TimestampHex(f.timestamp).c_str();
        if (f.once)
            node.append_attribute("once") = "";
        if (f.length)
            node.append_attribute("length") = static_cast<long long>(*f.length);
        if (f.zstd)
            node.append_attribute("codec") = "zstd";
    }
    if (!doc.save_file((folder / "files.xml").c_str(), "  ", pugi::format_default | pugi::format_no_declaration))
        throw std::runtime_error("cannot write files.xml");
}
