#pragma once
// The image pack on Win32: the executable's pack resource, checked and unscrambled by the shared
// pack format (config/PackFormat.h), its pictures decoded with WIC on request. Owned by a window,
// GUI thread only. A pack that is missing or fails its check ends the process with status 1.
#include "config/PackFormat.h"
#include "ui/PixelBuffer.h"

#include <cstdint>
#include <vector>

class TPngPack
{
public:
    // Replaces the content with the pack in the RCDATA resource id.
    void Load(uint32_t id);
    // The picture of the first entry with that id; platform::Exception "No such image!" when no
    // entry has it, or the decoder's message when its stream is no readable image.
    PixelBuffer GetImage(int32_t id) const;

private:
    std::vector<uint8_t> buffer;
    std::vector<TEntry> entries;
};
