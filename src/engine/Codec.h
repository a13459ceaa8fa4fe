#pragma once
// The codecs an object may come in, and the one table that names them: the receive path asks it
// for a decoder and never switches on a codec itself. A codec is added in its own decoder file and
// one row of the table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Decoder;

enum class Codec : uint8_t
{
    Bzip2, // the default: every object of a publication without codec=""
    Zstd,
};
constexpr size_t kCodecCount = 2;

struct CodecInfo
{
    std::u16string_view name;         // as codec="" gives it in files.xml
    std::string_view suffix;          // of the object's name on the server
    std::u16string_view errorCaption; // a decoding error's box caption, before the code
    std::unique_ptr<Decoder> (*make)();
    // The code of a decoding error for bytes after the stream within the object's listed size; 0
    // where they begin the next object, as bzip2 objects have always had it.
    int strayBytes;
};

const CodecInfo& Describe(Codec codec);
// False for a name no row has.
bool FindCodec(std::u16string_view name, Codec& codec);
