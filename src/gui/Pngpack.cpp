/*
 * Unpacks a resource into one byte buffer and a table of entries, then decodes single pictures
 * from it on demand. Loading goes through TryLoad, which leaves both members from the same pack or
 * both empty. GetImage needs that pairing, since offsets index the buffer.
 */
#include "Pngpack.h"

#include "platform/Exception.h"
#include "platform/Process.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>

TPngPack::TPngPack(const platform::ResourceName& name)
{
    Load(name);
}

void TPngPack::Load(const platform::ResourceName& name)
{
    // A null name stops here, before TryLoad would clear the current content.
    if (!name.IsNull() && !TryLoad(name))
        platform::ExitProcess(1);
}

bool TPngPack::TryLoad(const platform::ResourceName& name)
{
    buffer.clear();
    entries.clear();
    const auto stored = platform::LoadResourceData(platform::ResourceType::RcData, name);
    if (stored && UnpackPack(*stored, buffer, entries))
        return true;
    buffer.clear();
    entries.clear();
    return false;
}

void TPngPack::GetImage(int32_t id, QImage& image) const
{
    const auto entry = std::find_if(entries.begin(), entries.end(), [id](const TEntry& e) { return e.id == id; });
    if (entry == entries.end())
        throw platform::Exception("No such image!");
    // An offset outside the buffer is left to the decoder as an empty stream.
    const size_t offset =
        entry->offset >= 0 ? std::min(static_cast<size_t>(entry->offset), buffer.size()) : buffer.size();
    // Wraps the buffer without copying, up to its end: offset 900 of 1000 gives 100 bytes,
    // whatever follows the picture.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()) + offset,
                                                     static_cast<qsizetype>(buffer.size() - offset));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "png");
    QImage decoded;
    if (!reader.read(&decoded))
        throw platform::Exception(reader.errorString().toStdString());
    image = std::move(decoded);
}
