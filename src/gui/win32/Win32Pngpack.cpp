/*
 * Unpacks a resource into one buffer with a table of entries, then decodes single pictures from it
 * by id. Until Load has run the table is empty, so GetImage throws.
 */
#include "Win32Pngpack.h"

#include "Win32Pixels.h"
#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/Resources.h"

#include <algorithm>
#include <span>

void TPngPack::Load(uint32_t id)
{
    buffer.clear();
    entries.clear();
    const auto stored = platform::LoadResourceData(platform::ResourceType::RcData, id);
    if (!stored || !UnpackPack(*stored, buffer, entries))
        platform::ExitProcess(1);
}

PixelBuffer TPngPack::GetImage(int32_t id) const
{
    const auto entry = std::find_if(entries.begin(), entries.end(), [id](const TEntry& e) { return e.id == id; });
    if (entry == entries.end())
        throw platform::Exception("No such image!");
    // An offset outside the buffer is left to the decoder as an empty stream.
    const size_t offset =
        entry->offset >= 0 ? std::min(static_cast<size_t>(entry->offset), buffer.size()) : buffer.size();
    // The span runs to the end of the buffer, not of the picture, so other data may follow the
    // image.
    return DecodeImage(std::span<const uint8_t>(buffer).subspan(offset));
}
