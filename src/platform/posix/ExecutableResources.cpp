/*
 * Reads resources from, and writes them to, a bundle that follows the program image in an
 * executable's file. The two loading functions build a ResourceFile for the running executable on
 * each call. ResourceWriter splits a file into image and entries when constructed, and Save writes
 * the image with a bundle built from those entries, so the file on disk stays as it was until
 * Save.
 */
#include "../Resources.h"

#include "../Exception.h"
#include "../Files.h"
#include "../Process.h"
#include "../Text.h"

#include <filesystem>
#include <fstream>

// Here the executable's resources are the bundle appended to its file (docs/resource-bundle.md).
namespace platform {
namespace {

std::vector<uint8_t> ReadWholeFile(const std::u16string& path)
{
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in)
        throw Exception("Cannot open " + ToUtf8(path));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Exception("Cannot read " + ToUtf8(path));
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> LoadResourceData(ResourceType type, const ResourceName& name)
{
    if (name.IsNull())
        return std::nullopt;
    return ResourceFile(ExecutablePath()).Find(type, name);
}

std::u16string LoadStr(uint32_t id)
{
    return ResourceFile(ExecutablePath()).LoadStr(id);
}

ResourceWriter::ResourceWriter(const std::u16string& path) : path(path)
{
    std::vector<uint8_t> file = ReadWholeFile(path);
    const BundleIndex index = ParseBundle(file);
    if (index.state == BundleState::Damaged)
        throw Exception("The resource bundle of " + ToUtf8(path) +
                        " is damaged, so the end of the executable is unknown; start again from a fresh build");
    for (const auto& info : index.entries) {
        // Each entry gets its own copy of its bytes, because the buffer is cut down to the image
        // and moved away below.
        const auto begin = file.begin() + static_cast<ptrdiff_t>(info.offset);
        entries.push_back(
            {info.type, info.name, std::vector<uint8_t>(begin, begin + static_cast<ptrdiff_t>(info.size))});
    }
    file.resize(static_cast<size_t>(index.imageSize));
    image = std::move(file);
}

void ResourceWriter::Save()
{
    namespace fs = std::filesystem;
    const std::vector<uint8_t> bundle = BuildBundle(entries);
    std::error_code ec;
    // Write through a link to the file it names, so the link stays a link.
    fs::path target = fs::weakly_canonical(fs::path(NativePath(path)), ec);
    if (ec)
        target = fs::path(NativePath(path));
    fs::path temporary = target;
    // The temporary stands beside the target, so the rename stays within one file system and
    // replaces the target in one step.
    temporary += ".packforge-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
        // Closed before the check, since buffered bytes may fail to be written only when they are
        // flushed.
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            throw Exception("Cannot write " + temporary.string());
        }
    }
    // The temporary was created with default permissions; the target's, execute bits included, are
    // copied before it takes the target's place.
    const fs::perms perms = fs::status(target, ec).permissions();
    if (!ec)
        fs::permissions(temporary, perms, ec);
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw Exception("Cannot replace " + target.string() + ": " + ec.message());
    }
}

} // namespace platform
