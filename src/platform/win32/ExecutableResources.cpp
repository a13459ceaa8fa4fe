/*
 * Looks up single resources of the executable and rewrites a whole resource section. Lookups open
 * a Module for the length of one call and return copies, so the results outlive it. ResourceWriter
 * enumerates types, then names, and sorts what it finds into entries (strings and raw data, to be
 * edited) and kept (the rest, carried along). Save packs the strings back into blocks and replaces
 * the section in one update, so whatever the constructor did not collect is gone afterwards.
 */
#include "../Resources.h"

#include "../Exception.h"
#include "../Native.h"
#include "../Process.h"
#include "Wide.h"

#include <windows.h>

#include <map>

// Here the executable's resources are its resource section: read through the loader, written
// with the system's resource update calls. Strings live in blocks of 16 (block n holds ids
// 16(n-1) to 16n-1), each a length-prefixed UTF-16 text.
namespace platform {
namespace {

constexpr WORD kLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
constexpr uint32_t kStringsPerBlock = 16;

// The module whose resources are read: the running program itself, or another file loaded as
// data only (nothing of it runs).
class Module
{
public:
    // A failed load leaves the handle null and does not throw. Find and StringOf turn that into an
    // empty result, while ResourceWriter throws.
    explicit Module(const std::u16string& path)
    {
        const std::u16string running = native::RunningExecutablePath();
        // The comparison ignores case, so another capitalisation of the running program's path
        // still finds the module already in memory.
        if (!running.empty() && ::CompareStringOrdinal(win32::W(running), -1, win32::W(path), -1, TRUE) == CSTR_EQUAL) {
            handle = ::GetModuleHandleW(nullptr);
            return;
        }
        handle = ::LoadLibraryExW(win32::WidePath(path).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // GetModuleHandleW adds no reference, so only a handle that came from LoadLibraryExW may
        // be released by the destructor.
        owned = handle != nullptr;
    }
    ~Module()
    {
        if (owned)
            ::FreeLibrary(handle);
    }
    // A copy would release the same handle twice.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    HMODULE Get() const { return handle; }

private:
    HMODULE handle = nullptr;
    bool owned = false;
};

// Resource names are kept in capitals, as resource compilers write them; ids as integers.
std::wstring StoredName(const ResourceName& name)
{
    std::wstring text = win32::Wide(name.Name());
    // Only a to z are raised; other letters stay as given, so "Größe" becomes "GRößE".
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// Gives a copy of the bytes, because the pointer from LockResource is good only while the module
// stays loaded. Nothing is returned when the resource is absent or cannot be locked.
std::optional<std::vector<uint8_t>> Read(HMODULE module, const wchar_t* type, const wchar_t* name)
{
    const HRSRC info = ::FindResourceW(module, name, type);
    if (!info)
        return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(module, info);
    const auto* bytes = static_cast<const uint8_t*>(loaded ? ::LockResource(loaded) : nullptr);
    if (!bytes)
        return std::nullopt;
    return std::vector<uint8_t>(bytes, bytes + ::SizeofResource(module, info));
}

std::optional<std::vector<uint8_t>> Find(HMODULE module, ResourceType type, const ResourceName& name)
{
    if (!module || name.IsNull())
        return std::nullopt;
    const auto* typeId = MAKEINTRESOURCEW(static_cast<WORD>(type));
    // An integer name has 16 bits. Without the range test id 65537 would be cut to 1 and read a
    // different resource.
    if (name.IsId())
        return name.Id() <= 0xFFFF ? Read(module, typeId, MAKEINTRESOURCEW(name.Id())) : std::nullopt;
    // The text must stay in a variable, since Read gets only a pointer into it.
    const std::wstring stored = StoredName(name);
    return Read(module, typeId, stored.c_str());
}

// The strings of one block, by their place in it; a block that does not add up ends where it fails.
std::vector<std::u16string> BlockStrings(const std::vector<uint8_t>& block)
{
    std::vector<std::u16string> strings;
    size_t at = 0;
    while (strings.size() < kStringsPerBlock && at + 2 <= block.size()) {
        // The length counts UTF-16 units, low byte first. The bytes 02 00 48 00 69 00 give length
        // 2, so the text takes the next 4 bytes and the following string starts at offset 6.
        const size_t length = block[at] | block[at + 1] << 8;
        at += 2;
        // The loop condition keeps at + 2 within the block, so this subtraction cannot wrap below
        // zero.
        if (length * 2 > block.size() - at)
            break;
        // Text that cannot be decoded still takes its place as an empty string; otherwise every
        // later id in the block would shift by one.
        strings.push_back(FromUtf16Le(std::span(block).subspan(at, length * 2)).value_or(u""));
        at += length * 2;
    }
    return strings;
}

std::u16string StringOf(HMODULE module, uint32_t id)
{
    // Block numbers are resource ids themselves and must fit in 16 bits too.
    if (!module || id / kStringsPerBlock + 1 > 0xFFFF)
        return {};
    // Id 37 is in block 37 / 16 + 1 = 3, at place 37 % 16 = 5.
    const auto block = Read(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / kStringsPerBlock + 1));
    if (!block)
        return {};
    const auto strings = BlockStrings(*block);
    return id % kStringsPerBlock < strings.size() ? strings[id % kStringsPerBlock] : std::u16string();
}

// The system passes ids and texts through the same pointer type: a value that fits in 16 bits is
// the id itself and must not be read as an address.
ResourceName NameFrom(const wchar_t* name)
{
    if (IS_INTRESOURCE(name))
        return ResourceName(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)));
    return ResourceName(win32::FromWide(name, wcslen(name)));
}

// What the enumeration callbacks need, handed through their LONG_PTR argument. It lives on the
// ResourceWriter constructor's stack, which is enough because the enumeration ends before the
// constructor does.
struct Collected
{
    HMODULE module;
    std::vector<ResourceData>* entries;
    std::vector<ResourceData>* kept;
};

// Sorts one resource into entries or kept. Returning TRUE keeps the enumeration going, so a
// resource that cannot be read is passed over without ending the search.
BOOL CALLBACK CollectName(HMODULE module, const wchar_t* type, wchar_t* name, LONG_PTR context)
{
    auto* into = reinterpret_cast<Collected*>(context);
    const auto data = Read(module, type, name);
    if (!data)
        return TRUE;
    // The pointer holds an integer here, because CollectType passes on no type named by text.
    const auto typeId = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(type));
    if (typeId == static_cast<uint16_t>(ResourceType::String) && IS_INTRESOURCE(name)) {
        // The reverse of the block arithmetic: block 3 starts at id (3 - 1) * 16 = 32, so its
        // place 5 is id 37. Empty places are not listed; Save fills them in again.
        const uint32_t first = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)) - 1) * kStringsPerBlock;
        const auto strings = BlockStrings(*data);
        for (size_t i = 0; i < strings.size(); ++i)
            if (!strings[i].empty())
                into->entries->push_back(
                    {ResourceType::String, ResourceName(first + static_cast<uint32_t>(i)), ToUtf16Le(strings[i])});
    } else if (typeId == static_cast<uint16_t>(ResourceType::RcData)) {
        into->entries->push_back({ResourceType::RcData, NameFrom(name), *data});
    } else {
        into->kept->push_back({static_cast<ResourceType>(typeId), NameFrom(name), *data});
    }
    return TRUE;
}

BOOL CALLBACK CollectType(HMODULE module, wchar_t* type, LONG_PTR context)
{
    // Types named by text are not the launcher's and no resource compiler of ours writes them.
    if (IS_INTRESOURCE(type))
        ::EnumResourceNamesW(module, type, CollectName, context);
    return TRUE;
}

// Throws on failure and leaves the update open; Save's handler ends it.
void Update(HANDLE update, uint16_t type, const ResourceName& name, const std::vector<uint8_t>& data,
            const std::u16string& path)
{
    // Kept in a variable of its own because id may point into it until UpdateResourceW returns.
    const std::wstring stored = name.IsId() ? std::wstring() : StoredName(name);
    const wchar_t* id = name.IsId() ? MAKEINTRESOURCEW(name.Id()) : stored.c_str();
    if (name.IsId() && name.Id() > 0xFFFF)
        throw Exception("Resource id out of range in " + ToUtf8(path) + ": " + std::to_string(name.Id()));
    if (!::UpdateResourceW(update, MAKEINTRESOURCEW(type), id, kLanguage, const_cast<uint8_t*>(data.data()),
                           static_cast<DWORD>(data.size())))
        throw Exception("Cannot write a resource into " + ToUtf8(path));
}

} // namespace

std::optional<std::vector<uint8_t>> LoadResourceData(ResourceType type, const ResourceName& name)
{
    const Module module(ExecutablePath());
    return Find(module.Get(), type, name);
}

std::u16string LoadStr(uint32_t id)
{
    const Module module(ExecutablePath());
    return StringOf(module.Get(), id);
}

// Everything is copied out here and the module is released on return, so the file is not held
// loaded by this object when Save opens it for writing.
ResourceWriter::ResourceWriter(const std::u16string& path) : path(path)
{
    const Module module(path);
    if (!module.Get())
        throw Exception("Cannot open " + ToUtf8(path) + " as a Windows program: " +
                        ToUtf8(FileErrorText(static_cast<int>(::GetLastError()))));
    Collected into{module.Get(), &entries, &kept};
    ::EnumResourceTypesW(module.Get(), CollectType, reinterpret_cast<LONG_PTR>(&into));
}

void ResourceWriter::Save()
{
    // The section is written anew: every resource goes back in, the kept ones as they were.
    std::map<uint32_t, std::vector<std::u16string>> blocks;
    // Strings are grouped before the update begins, so an entry without an id throws while the
    // file is still untouched.
    for (const auto& entry : entries) {
        if (entry.type != ResourceType::String)
            continue;
        if (!entry.name.IsId())
            throw Exception("A string resource needs an id");
        auto& block = blocks[entry.name.Id() / kStringsPerBlock + 1];
        // All 16 places must exist, as a string's place gives its id. Of two entries with the same
        // id, the later one wins.
        block.resize(kStringsPerBlock);
        block[entry.name.Id() % kStringsPerBlock] = FromUtf16Le(entry.data).value_or(u"");
    }
    // TRUE drops the resources already in the file, which is why the kept ones have to be written
    // again below.
    const HANDLE update = ::BeginUpdateResourceW(win32::WidePath(path).c_str(), TRUE);
    if (!update)
        throw Exception("Cannot open " + ToUtf8(path) + " to write its resources: " +
                        ToUtf8(FileErrorText(static_cast<int>(::GetLastError()))));
    try {
        for (const auto& entry : kept)
            Update(update, static_cast<uint16_t>(entry.type), entry.name, entry.data, path);
        for (const auto& entry : entries)
            if (entry.type == ResourceType::RcData)
                Update(update, static_cast<uint16_t>(entry.type), entry.name, entry.data, path);
        for (const auto& [block, strings] : blocks) {
            std::vector<uint8_t> data;
            // An empty place is written as a zero length alone, two bytes, so the strings after it
            // keep their ids.
            for (const auto& text : strings) {
                const auto length = static_cast<uint16_t>(text.size());
                data.push_back(static_cast<uint8_t>(length));
                data.push_back(static_cast<uint8_t>(length >> 8));
                const auto bytes = ToUtf16Le(text.substr(0, length));
                data.insert(data.end(), bytes.begin(), bytes.end());
            }
            Update(update, static_cast<uint16_t>(ResourceType::String), ResourceName(block), data, path);
        }
    } catch (...) {
        ::EndUpdateResourceW(update, TRUE);
        throw;
    }
    // The collected updates reach the file only here, so this call can fail even when each Update
    // succeeded.
    if (!::EndUpdateResourceW(update, FALSE))
        throw Exception("Cannot write the resources of " + ToUtf8(path) + ": " +
                        ToUtf8(FileErrorText(static_cast<int>(::GetLastError()))));
}

} // namespace platform
