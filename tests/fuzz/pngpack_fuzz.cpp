// The image pack reader on any pack. The first byte picks the form: 0 takes the rest as the
// stored resource as it comes (mostly failing the digest check), anything else takes it as the
// plain content and scrambles it with its own digest, so that the table walk and the image
// decoder see mutated data. Every image the table names is decoded or refused with an exception.
#include "FuzzSupport.h"

#include "Pngpack.h"
#include "platform/Exception.h"

#include <QImage>
#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const std::vector<uint8_t> stored =
        data[0] == 0 ? std::vector<uint8_t>(rest.begin(), rest.end()) : ScramblePack(rest);

    std::vector<uint8_t> plain;
    std::vector<TEntry> entries;
    // A pack that fails here ends the process in Load, as it must at start.
    if (!UnpackPack(stored, plain, entries))
        return 0;
    fuzz::Check(!entries.empty() && entries.back().offset == 0, "a table without its first image");
    fuzz::Check(entries.size() * kPackEntrySize <= plain.size(), "a table longer than the pack");

    fuzz::UseExecutableWith({{platform::ResourceType::RcData, kPackResourceId, stored}});
    TPngPack pack;
    pack.Load(kPackResourceId);
    fuzz::Check(pack.Entries().size() == entries.size(), "Load read another table");
    for (const TEntry& entry : entries) {
        QImage image;
        try {
            pack.GetImage(entry.id, image);
            fuzz::Check(!image.isNull(), "a decoded image that is null");
        } catch (const platform::Exception&) {
            fuzz::Check(image.isNull(), "a refused image changed the output");
        }
    }
    QImage none;
    try {
        pack.GetImage(-2147483647 - 1, none);
    } catch (const platform::Exception&) {
    }
    return 0;
}
