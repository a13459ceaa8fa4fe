#pragma once
// The image pack: the skin pictures, read once from the executable's scrambled, self-verifying
// pack resource and decoded by id on request (no cache). Owned by a window and used on the GUI
// thread only. A pack that is missing or fails its check ends the process with status 1.
#include "config/PackFormat.h"
#include "platform/Resources.h"

#include <cstdint>
#include <span>
#include <vector>

class QImage;

class TPngPack
{
public:
    // A pack constructed without a name stays empty until Load.
    explicit TPngPack(const platform::ResourceName& name = {});

    // Replaces the content with the pack in the RCDATA resource name; a null name changes nothing.
    void Load(const platform::ResourceName& name);
    // Load that reports a missing or failing pack instead of ending the process; false leaves
    // the pack empty.
    bool TryLoad(const platform::ResourceName& name);
    // Decodes the image of the first entry with that id (the one nearest the end of the table)
    // into image. platform::Exception "No such image!" when no entry has the id, or the
    // decoder's message when the stream is not a readable PNG; image is unchanged then.
    void GetImage(int32_t id, QImage& image) const;

    const std::vector<TEntry>& Entries() const { return entries; }
    // The pack's decoded bytes, which the entries' offsets point into.
    std::span<const uint8_t> Bytes() const { return buffer; }

private:
    std::vector<uint8_t> buffer;
    std::vector<TEntry> entries;
};
