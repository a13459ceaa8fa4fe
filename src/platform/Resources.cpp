/*
 * Reads and builds the resource bundle at the end of an executable. ParseIndex works backwards
 * from the trailer to the directory and turns that into a list of payload positions; it fetches
 * bytes through a callback, so ParseBundle can feed it from memory and ResourceFile from disk.
 * Lookups scan the list and read one payload. BuildBundle writes the same layout forwards:
 * payloads, directory, trailer. ResourceWriter's methods here edit the entry list in memory.
 */
#include "Resources.h"

#include "Exception.h"
#include "Files.h"
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace platform {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'B', 'U', 'N', 'D', 'L', 'E'};
constexpr uint32_t kVersion = 1;
// 8 + 8 + 4 + 4 + 8 bytes: bundle size, directory offset, entry count, version, magic.
constexpr uint64_t kTrailerSize = 32;
// 2 + 2 + 4 + 8 + 8 bytes: type, name length, id, data offset, data size. The name's UTF-16 units
// follow, so entries vary in length.
constexpr uint64_t kEntryHeaderSize = 24;
// A real directory is far smaller; the cap keeps a damaged size field from making us read a
// whole large file into memory.
constexpr uint64_t kMaxDirectorySize = 64ull << 20;

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened to unsigned first; as a plain int, a top byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p)
{
    return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Reads size bytes at offset into out; false when the file cannot give them all.
using ReadAt = std::function<bool(uint64_t offset, uint64_t size, std::vector<uint8_t>& out)>;

BundleIndex ParseIndex(uint64_t fileSize, const ReadAt& read)
{
    BundleIndex index;
    index.imageSize = fileSize;
    if (fileSize < kTrailerSize)
        return index;
    std::vector<uint8_t> trailer;
    if (!read(fileSize - kTrailerSize, kTrailerSize, trailer)) {
        index.state = BundleState::Damaged;
        return index;
    }
    // Without the magic there is no bundle, and the state stays Absent rather than Damaged.
    if (std::memcmp(trailer.data() + 24, kMagic, sizeof kMagic) != 0)
        return index;

    // The magic proves that a bundle was meant, so every return from here on reports Damaged until
    // the last check has passed.
    index.state = BundleState::Damaged;
    const uint64_t bundleSize = Le64(trailer.data());
    const uint64_t directoryOffset = Le64(trailer.data() + 8);
    const uint32_t count = Le32(trailer.data() + 16);
    const uint32_t version = Le32(trailer.data() + 20);
    if (version != kVersion || bundleSize < kTrailerSize || bundleSize > fileSize)
        return index;
    const uint64_t directoryEnd = bundleSize - kTrailerSize;
    if (directoryOffset > directoryEnd)
        return index;
    const uint64_t directorySize = directoryEnd - directoryOffset;
    // Dividing instead of multiplying cannot overflow and bounds the reserve below: a 240-byte
    // directory admits a count of at most 10.
    if (directorySize > kMaxDirectorySize || count > directorySize / kEntryHeaderSize)
        return index;

    // Offsets stored in the bundle count from its first byte, so the image in front may have any
    // length. In a 1000-byte file with a 200-byte bundle this is 800, and a payload at 16 lies at
    // file offset 816.
    const uint64_t bundleStart = fileSize - bundleSize;
    std::vector<uint8_t> directory;
    if (!read(bundleStart + directoryOffset, directorySize, directory))
        return index;

    std::vector<ResourceInfo> entries;
    entries.reserve(count);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // pos never passes directorySize, so this subtraction cannot wrap; the name check below
        // relies on the same rule.
        if (directorySize - pos < kEntryHeaderSize)
            return index;
        const uint8_t* p = directory.data() + pos;
        const uint16_t type = Le16(p);
        const uint16_t nameLength = Le16(p + 2);
        const uint32_t id = Le32(p + 4);
        const uint64_t dataOffset = Le64(p + 8);
        const uint64_t dataSize = Le64(p + 16);
        pos += kEntryHeaderSize;
        const uint64_t nameBytes = 2ull * nameLength;
        if (directorySize - pos < nameBytes)
            return index;
        // Payloads live in the data area, in front of the directory.
        if (dataOffset > directoryOffset || dataSize > directoryOffset - dataOffset)
            return index;
        ResourceInfo entry;
        entry.type = static_cast<ResourceType>(type);
        // A name length of zero marks an entry with an id, so a parsed entry never carries an
        // empty name.
        if (nameLength == 0) {
            entry.name = ResourceName(id);
        } else {
            std::u16string name(nameLength, u'\0');
            for (uint16_t k = 0; k < nameLength; ++k)
                name[k] = static_cast<char16_t>(Le16(directory.data() + pos + 2 * static_cast<size_t>(k)));
            entry.name = ResourceName(name);
        }
        pos += nameBytes;
        entry.offset = bundleStart + dataOffset;
        entry.size = dataSize;
        entries.push_back(std::move(entry));
    }
    // Bytes left over after the last entry mean that count and directory disagree.
    if (pos != directorySize)
        return index;

    // Filled in only now, so that a damaged bundle never exposes part of its entries.
    index.state = BundleState::Valid;
    index.imageSize = bundleStart;
    index.bundleSize = bundleSize;
    index.entries = std::move(entries);
    return index;
}

bool ReadFileRange(const std::string& nativePath, uint64_t offset, uint64_t size, std::vector<uint8_t>& out)
{
    if (size > static_cast<uint64_t>(std::numeric_limits<std::streamsize>::max()))
        return false;
    std::ifstream in(nativePath, std::ios::binary);
    if (!in)
        return false;
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in)
        return false;
    out.assign(static_cast<size_t>(size), 0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // A short read counts as failure, though out then already holds the full size, padded with
    // zeros.
    return static_cast<uint64_t>(in.gcount()) == size;
}

} // namespace

bool ResourceName::Matches(const ResourceName& other) const
{
    // Null matches nothing, not even another null, and an id never matches a name made of its
    // digits.
    if (kind != other.kind || kind == Kind::Null)
        return false;
    if (kind == Kind::Id)
        return id == other.id;
    return name.size() == other.name.size() &&
           std::equal(name.begin(), name.end(), other.name.begin(),
                      [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
}

BundleIndex ParseBundle(std::span<const uint8_t> file)
{
    return ParseIndex(file.size(), [&](uint64_t offset, uint64_t size, std::vector<uint8_t>& out) {
        // Compared by subtraction, since offset + size could wrap around for large values.
        if (offset > file.size() || size > file.size() - offset)
            return false;
        out.assign(file.begin() + static_cast<ptrdiff_t>(offset), file.begin() + static_cast<ptrdiff_t>(offset + size));
        return true;
    });
}

// A path that is not a regular file, or whose size cannot be read, leaves the index at its
// default, Absent, and lookups find nothing.
ResourceFile::ResourceFile(const std::u16string& path) : nativePath(NativePath(path))
{
    std::error_code ec;
    const std::filesystem::path p(nativePath);
    if (!std::filesystem::is_regular_file(p, ec))
        return;
    const uint64_t size = std::filesystem::file_size(p, ec);
    if (ec)
        return;
    index = ParseIndex(size, [this](uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
        return ReadFileRange(nativePath, offset, length, out);
    });
}

// Opens the file again at the offsets found at construction; a file cut short since then gives an
// empty optional, not part of a payload.
std::optional<std::vector<uint8_t>> ResourceFile::Read(const ResourceInfo& entry) const
{
    std::vector<uint8_t> out;
    if (!ReadFileRange(nativePath, entry.offset, entry.size, out))
        return std::nullopt;
    return out;
}

std::optional<std::vector<uint8_t>> ResourceFile::Find(ResourceType type, const ResourceName& name) const
{
    if (index.state != BundleState::Valid)
        return std::nullopt;
    for (const auto& entry : index.entries)
        if (entry.type == type && entry.name.Matches(name))
            return Read(entry);
    return std::nullopt;
}

std::u16string ResourceFile::LoadStr(uint32_t id) const
{
    auto bytes = Find(ResourceType::String, ResourceName(id));
    if (!bytes)
        return {};
    return FromUtf16Le(*bytes).value_or(std::u16string());
}

std::vector<uint8_t> ToUtf16Le(std::u16string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char16_t c : text)
        Put16(out, c);
    return out;
}

std::optional<std::u16string> FromUtf16Le(std::span<const uint8_t> bytes)
{
    // An odd byte count is the one thing refused here; surrogates are copied as they stand, paired
    // or not.
    if (bytes.size() % 2)
        return std::nullopt;
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(Le16(bytes.data() + 2 * i));
    return text;
}

// Payload offsets count from the start of the bundle and are noted before the directory is
// written. Two entries with ids and payloads of 3 and 5 bytes get offsets 0 and 3; the directory
// starts at 8 and takes 48 bytes, and with the trailer the bundle size is 88.
std::vector<uint8_t> BuildBundle(const std::vector<ResourceData>& entries)
{
    if (entries.size() > std::numeric_limits<uint32_t>::max())
        throw Exception("Too many resources");
    std::vector<uint8_t> bundle;
    std::vector<uint64_t> offsets;
    for (const auto& entry : entries) {
        offsets.push_back(bundle.size());
        bundle.insert(bundle.end(), entry.data.begin(), entry.data.end());
    }
    const uint64_t directoryOffset = bundle.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (entry.name.IsNull())
            throw Exception("A resource without a name");
        const bool named = !entry.name.IsId();
        // The length has to fit its 16-bit field, and a length of zero would be read back as an
        // id.
        if (named && (entry.name.Name().empty() || entry.name.Name().size() > 0xFFFF))
            throw Exception("Resource name empty or too long: " + ToUtf8(entry.name.Name()));
        Put16(bundle, static_cast<uint16_t>(entry.type));
        Put16(bundle, named ? static_cast<uint16_t>(entry.name.Name().size()) : 0);
        Put32(bundle, named ? 0 : entry.name.Id());
        Put64(bundle, offsets[i]);
        Put64(bundle, entry.data.size());
        if (named)
            for (char16_t c : entry.name.Name())
                Put16(bundle, c);
    }
    const uint64_t bundleSize = bundle.size() + kTrailerSize;
    Put64(bundle, bundleSize);
    Put64(bundle, directoryOffset);
    Put32(bundle, static_cast<uint32_t>(entries.size()));
    Put32(bundle, kVersion);
    bundle.insert(bundle.end(), std::begin(kMagic), std::end(kMagic));
    return bundle;
}

// Since matching ignores ASCII case, setting "logo" over "LOGO" replaces both the data and the
// spelling, and the entry keeps its place in the list.
void ResourceWriter::Set(ResourceType type, const ResourceName& name, std::vector<uint8_t> data)
{
    if (name.IsNull() || (!name.IsId() && name.Name().empty()))
        throw Exception("A resource needs an id or a name");
    for (auto& entry : entries) {
        if (entry.type == type && entry.name.Matches(name)) {
            entry.name = name;
            entry.data = std::move(data);
            return;
        }
    }
    entries.push_back({type, name, std::move(data)});
}

void ResourceWriter::RemoveAll(ResourceType type)
{
    std::erase_if(entries, [type](const ResourceData& e) { return e.type == type; });
}

// Removes every match, not just the first; a null name matches nothing and so removes nothing.
void ResourceWriter::Remove(ResourceType type, const ResourceName& name)
{
    std::erase_if(entries, [&](const ResourceData& e) { return e.type == type && e.name.Matches(name); });
}

} // namespace platform
