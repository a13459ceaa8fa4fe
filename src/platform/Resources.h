#pragma once
// Resources carried by the executable, RCDATA entries by integer id or by name and strings by id:
// on Linux a bundle appended to the executable file (format in docs/resource-bundle.md), on
// Windows the executable's resource section. ResourceFile, ParseBundle and BuildBundle handle the
// bundle on either system; LoadResourceData, LoadStr and ResourceWriter use the system's form.
// Readers never fail loudly: an absent or damaged bundle, or an entry that does not fit in it,
// is "no such resource" (an empty optional, an empty string). Any thread may read; each lookup
// opens the file anew and reads only the trailer, the directory and the one payload it needs.
// ResourceWriter (the publisher's tool) rewrites a file's bundle; one writer per file at a time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The entry types, numbered as the Windows resource types they stand for.
enum class ResourceType : uint16_t
{
    String = 6,
    RcData = 10,
};

// An integer identifier or a name, or null (names nothing). Names compare without regard to
// the case of ASCII letters; an empty name is a name and matches no entry.
class ResourceName
{
public:
    ResourceName() = default;
    ResourceName(uint32_t id) : kind(Kind::Id), id(id) {}
    ResourceName(std::u16string_view name) : kind(Kind::Name), name(name) {}

    bool IsNull() const { return kind == Kind::Null; }
    bool IsId() const { return kind == Kind::Id; }
    uint32_t Id() const { return id; }
    const std::u16string& Name() const { return name; }
    bool Matches(const ResourceName& other) const;

private:
    enum class Kind
    {
        Null,
        Id,
        Name,
    };
    Kind kind = Kind::Null;
    uint32_t id = 0;
    std::u16string name;
};

enum class BundleState
{
    Absent, // no trailer: the whole file is the executable image
    Valid,
    Damaged, // a trailer, but something in the bundle does not add up
};

// One directory entry: where its payload lies in the file.
struct ResourceInfo
{
    ResourceType type = ResourceType::RcData;
    ResourceName name;
    uint64_t offset = 0; // from the start of the file
    uint64_t size = 0;
};

struct BundleIndex
{
    BundleState state = BundleState::Absent;
    uint64_t imageSize = 0;  // bytes before the bundle (the whole file unless Valid)
    uint64_t bundleSize = 0; // 0 unless Valid
    std::vector<ResourceInfo> entries;
};

// Parses the bundle at the end of a whole file held in memory.
BundleIndex ParseBundle(std::span<const uint8_t> file);

// A file opened for reading its bundle.
class ResourceFile
{
public:
    explicit ResourceFile(const std::u16string& path);
    const BundleIndex& Index() const { return index; }
    // The payload of the first entry of that type and name.
    std::optional<std::vector<uint8_t>> Find(ResourceType type, const ResourceName& name) const;
    std::optional<std::vector<uint8_t>> Read(const ResourceInfo& entry) const;
    // String id; empty when missing or not well-formed UTF-16LE.
    std::u16string LoadStr(uint32_t id) const;

private:
    std::string nativePath;
    BundleIndex index;
};

// Lookups in the running executable (ExecutablePath(), which tests may override).
std::optional<std::vector<uint8_t>> LoadResourceData(ResourceType type, const ResourceName& name);
std::u16string LoadStr(uint32_t id);

// An entry to write.
struct ResourceData
{
    ResourceType type = ResourceType::RcData;
    ResourceName name;
    std::vector<uint8_t> data;
};

// The bytes to append to an executable image for these entries.
std::vector<uint8_t> BuildBundle(const std::vector<ResourceData>& entries);

// Replaces entries of an executable file's bundle. The constructor reads the file; Save writes
// the image and the new bundle to a temporary file beside it and renames that over the original,
// keeping its permissions. Errors (unreadable file, damaged bundle, failed write) throw
// platform::Exception naming the file.
class ResourceWriter
{
public:
    explicit ResourceWriter(const std::u16string& path);
    // Adds the entry or replaces the one of the same type and name. A null or empty name throws.
    void Set(ResourceType type, const ResourceName& name, std::vector<uint8_t> data);
    void RemoveAll(ResourceType type);
    void Remove(ResourceType type, const ResourceName& name);
    const std::vector<ResourceData>& Entries() const { return entries; }
    uint64_t ImageSize() const { return image.size(); }
    void Save();

private:
    std::u16string path;
    std::vector<uint8_t> image;
    std::vector<ResourceData> entries;
    // Resources of other types, which Save writes back as they were (Windows: icons, manifest).
    std::vector<ResourceData> kept;
};

// Little-endian UTF-16 payloads, as strings and names are stored.
std::vector<uint8_t> ToUtf16Le(std::u16string_view text);
std::optional<std::u16string> FromUtf16Le(std::span<const uint8_t> bytes);

} // namespace platform
