// The resource bundle reader on any file: the bundle read from memory and from the file must
// agree, every entry must lie inside the file in front of the directory, and every lookup must
// come back with that entry's bytes or with nothing.
#include "FuzzSupport.h"

#include "platform/Process.h"
#include "platform/Resources.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const platform::BundleIndex index = platform::ParseBundle(file);
    if (index.state != platform::BundleState::Valid) {
        fuzz::Check(index.entries.empty() && index.bundleSize == 0, "entries of a bundle that is not valid");
        fuzz::Check(index.imageSize == size, "image size of a file without a valid bundle");
    } else {
        fuzz::Check(index.imageSize + index.bundleSize == size, "bundle and image do not make the file");
        for (const platform::ResourceInfo& entry : index.entries)
            fuzz::Check(entry.offset >= index.imageSize && entry.offset <= size && entry.size <= size - entry.offset,
                        "entry outside the file");
    }

    fuzz::UseExecutableBytes(file);
    const platform::ResourceFile resources(platform::ExecutablePath());
    const platform::BundleIndex& fromFile = resources.Index();
    fuzz::Check(fromFile.state == index.state && fromFile.entries.size() == index.entries.size() &&
                    fromFile.imageSize == index.imageSize,
                "the file and the memory reader disagree");
    for (const platform::ResourceInfo& entry : index.entries) {
        const auto payload = resources.Read(entry);
        fuzz::Check(payload && payload->size() == entry.size &&
                        std::equal(payload->begin(), payload->end(), data + entry.offset),
                    "payload differs from the file's bytes");
        const auto found = resources.Find(entry.type, entry.name);
        fuzz::Check(found.has_value(), "a listed entry is not found");
        if (entry.type == platform::ResourceType::String && entry.name.IsId())
            (void)resources.LoadStr(entry.name.Id());
    }
    (void)resources.Find(platform::ResourceType::RcData, platform::ResourceName(u"TRAJANPRO"));
    (void)resources.LoadStr(0);
    return 0;
}
