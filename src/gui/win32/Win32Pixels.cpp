/*
 * Decodes images through WIC into PixelBuffers, turns shapes into GDI regions, and provides
 * bitmaps that both GDI and plain code can write. DecodeImage passes the bytes along a chain of
 * stream, decoder, frame and converter; Check turns a failed step into an exception, and the Com
 * holders release what was obtained so far. A DibSection's pixels are shared between GDI calls on
 * its DC and direct access, so both copying methods flush GDI first.
 */
#include "Win32Pixels.h"

#include "platform/Exception.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A COM pointer released when it goes out of scope.
template <typename T>
class Com
{
public:
    Com() = default;
    ~Com()
    {
        if (p)
            p->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // Serves as the out parameter of COM calls. It does not release a pointer already held, so
    // each holder is to be filled only once.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    T* get() const { return p; }

private:
    T* p = nullptr;
};

// The longest step name used here, CreateDecoderFromStream, makes a text of 68 characters;
// snprintf would cut a longer one to fit the buffer.
void Check(HRESULT hr, const char* step)
{
    if (FAILED(hr)) {
        char text[96];
        std::snprintf(text, sizeof text, "Cannot decode the image: %s failed (0x%08lx)", step,
                      static_cast<unsigned long>(hr));
        throw platform::Exception(text);
    }
}

// True for the listed formats with 16 bits per channel, which lose precision when converted to 8.
// DecodeImage stores the opposite in plainColourBytes.
bool DeepChannels(const WICPixelFormatGUID& format)
{
    return format == GUID_WICPixelFormat48bppRGB || format == GUID_WICPixelFormat48bppBGR ||
           format == GUID_WICPixelFormat64bppRGBA || format == GUID_WICPixelFormat64bppBGRA ||
           format == GUID_WICPixelFormat16bppGray;
}

} // namespace

PixelBuffer DecodeImage(std::span<const uint8_t> bytes)
{
    Com<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "CoCreateInstance");
    Com<IWICStream> stream;
    Check(factory->CreateStream(&stream), "CreateStream");
    // The stream reads the caller's memory in place instead of copying it, so bytes must stay
    // valid until the pixels are copied out below.
    Check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
          "InitializeFromMemory");
    Com<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder),
          "CreateDecoderFromStream");
    Com<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, &frame), "GetFrame");

    WICPixelFormatGUID format{};
    Check(frame->GetPixelFormat(&format), "GetPixelFormat");
    // The transparency queries may fail without ending the decoding; the image then counts as
    // opaque.
    BOOL transparent = FALSE;
    Com<IWICComponentInfo> info;
    if (SUCCEEDED(factory->CreateComponentInfo(format, &info))) {
        Com<IWICPixelFormatInfo2> formatInfo;
        if (SUCCEEDED(info->QueryInterface(IID_PPV_ARGS(&formatInfo))))
            formatInfo->SupportsTransparency(&transparent);
    }
    // A palette image is transparent only when its palette says so.
    if (transparent && (format == GUID_WICPixelFormat8bppIndexed || format == GUID_WICPixelFormat4bppIndexed ||
                        format == GUID_WICPixelFormat2bppIndexed || format == GUID_WICPixelFormat1bppIndexed)) {
        Com<IWICPalette> palette;
        BOOL paletteAlpha = FALSE;
        if (SUCCEEDED(factory->CreatePalette(&palette)) && SUCCEEDED(frame->CopyPalette(palette.get())))
            palette->HasAlpha(&paletteAlpha);
        transparent = paletteAlpha;
    }

    Com<IWICFormatConverter> converter;
    Check(factory->CreateFormatConverter(&converter), "CreateFormatConverter");
    Check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom),
          "Initialize");
    UINT width = 0;
    UINT height = 0;
    Check(converter->GetSize(&width, &height), "GetSize");
    PixelBuffer out(static_cast<int>(width), static_cast<int>(height), 0, transparent != FALSE);
    out.plainColourBytes = !DeepChannels(format);
    // Stride and size are in bytes: a picture of 100 x 50 pixels has a stride of 400 and a size of
    // 20000.
    Check(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(out.pixels.size() * 4),
                                reinterpret_cast<BYTE*>(out.pixels.data())),
          "CopyPixels");
    // An opaque picture gets full alpha in each pixel, whatever the converter left there:
    // 0x00123456 becomes 0xff123456.
    if (!out.hasAlpha)
        for (uint32_t& p : out.pixels)
            p |= 0xff000000u;
    return out;
}

HRGN ToRegion(const Shape& shape)
{
    const std::vector<Rect> runs = shape.Runs();
    if (runs.empty())
        return nullptr;
    // ExtCreateRegion takes one block, the header followed directly by the rectangles. Three runs
    // need 32 + 3 * 16 = 80 bytes.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
    header->dwSize = sizeof(RGNDATAHEADER);
    header->iType = RDH_RECTANGLES;
    header->nCount = static_cast<DWORD>(runs.size());
    header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
    header->rcBound = {0, 0, shape.Width(), shape.Height()};
    auto* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
    for (size_t i = 0; i < runs.size(); ++i)
        rects[i] = {runs[i].left, runs[i].top, runs[i].Right(), runs[i].Bottom()};
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
}

DibSection::DibSection(int width, int height) : width(width), height(height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row 0 first, as in a PixelBuffer
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !dc)
        throw platform::Exception("Cannot create a drawing surface");
    bits = static_cast<uint32_t*>(pixels);
    // The DC's initial bitmap is kept, because the destructor must select it back: a bitmap should
    // not be deleted while a DC still holds it.
    previous = SelectObject(dc, bitmap);
}

DibSection::~DibSection()
{
    if (dc) {
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    if (bitmap)
        DeleteObject(bitmap);
}

void DibSection::CopyFrom(const PixelBuffer& picture)
{
    // GDI may batch drawing calls, and a late one would overwrite the copied pixels. Only the
    // common area is copied, from the top left: an 80-pixel-wide picture in a 100-pixel-wide
    // section fills 80 pixels of each row, row y starting at y * 100, and the rest keeps its
    // content.
    GdiFlush();
    const int w = std::min(width, picture.width);
    for (int y = 0; y < std::min(height, picture.height); ++y)
        std::copy_n(picture.Row(y), w, bits + static_cast<size_t>(y) * width);
}

PixelBuffer DibSection::ToPixelBuffer() const
{
    GdiFlush();
    // The alpha bytes are taken over just as drawing left them in the section.
    PixelBuffer out(width, height, 0, true);
    std::copy_n(bits, out.pixels.size(), out.pixels.data());
    return out;
}
