#pragma once
// Between Win32 (WIC, GDI) and the toolkit-free pictures and shapes of src/ui: PNG decoding, DIB
// sections over a PixelBuffer's layout and regions from shapes. WIC needs COM on the calling thread.
#include "ui/PixelBuffer.h"
#include "ui/Shape.h"

#include <windows.h>

#include <cstdint>
#include <span>

// Decodes a PNG (or any format WIC knows) into straight-alpha BGRA pixels; hasAlpha tells whether
// the file carries transparency. platform::Exception with the decoder's HRESULT on failure.
PixelBuffer DecodeImage(std::span<const uint8_t> bytes);

// A region made of the shape's runs; null for an empty shape. The caller owns it.
HRGN ToRegion(const Shape& shape);

// A 32-bit top-down DIB section and a memory DC holding it, for drawing into and blitting from.
// Its pixels are laid out as a PixelBuffer's (0xAARRGGBB little-endian, that is B, G, R, A).
class DibSection
{
public:
    DibSection() = default;
    DibSection(int width, int height);
    ~DibSection();
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    HDC Dc() const { return dc; }
    uint32_t* Pixels() const { return bits; }
    void CopyFrom(const PixelBuffer& picture);
    PixelBuffer ToPixelBuffer() const;

private:
    int width = 0;
    int height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
};
