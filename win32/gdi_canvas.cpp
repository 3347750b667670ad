#include "win32/gdi_canvas.h"

#include <cstring>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/memory_canvas.h"
#include "graphics/palette.h"
#include "win32/colors.h"
#include "win32/handles.h"

namespace pogoda {

namespace {

// A BITMAPINFO with room for a full colour table or the 16-bit masks.
struct TDibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// Indexed bitmaps get a colour table of every index their bits can hold: the entries past a
// short palette stay zero, so those indices show black, as they do everywhere else.
void DescribeBitmap(const TBitmap& bitmap, TDibHeader& info) {
    std::memset(&info, 0, sizeof(info));
    const int bits = bitmap.BitsPerPixel();
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = bitmap.Width();
    info.header.biHeight = bitmap.Height();  // positive: rows bottom-up, as the bitmap keeps them
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
    if (bitmap.PixelFormat() == pf16bit) {
        info.header.biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(info.colors, masks, sizeof(masks));
    } else if (bits <= 8) {
        const int tableSize = 1 << bits;
        if (const TPalette* palette = bitmap.Palette()) {
            const int count = palette->Count() < tableSize ? palette->Count() : tableSize;
            for (int i = 0; i < count; ++i) {
                const TPaletteEntry& e = (*palette)[i];
                info.colors[i] = RGBQUAD{e.Blue, e.Green, e.Red, 0};
            }
        }
        info.header.biClrUsed = static_cast<DWORD>(tableSize);
    }
}

// The bitmap's palette selected into the target and realised, for the time of one draw.
class TPaletteScope {
public:
    TPaletteScope(HDC dc, const TPalette* palette) : m_dc(dc) {
        if (palette == nullptr || palette->IsEmpty()) return;
        std::vector<uint8_t> storage(sizeof(LOGPALETTE) +
                                     sizeof(PALETTEENTRY) * static_cast<size_t>(palette->Count()));
        auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(palette->Count());
        for (int i = 0; i < palette->Count(); ++i) {
            const TPaletteEntry& e = (*palette)[i];
            logical->palPalEntry[i] = PALETTEENTRY{e.Red, e.Green, e.Blue, 0};
        }
        m_palette.Reset(CreatePalette(logical));
        if (!m_palette) return;
        m_old = SelectPalette(dc, m_palette.Get(), TRUE);
        RealizePalette(dc);
    }
    ~TPaletteScope() {
        if (m_old != nullptr) SelectPalette(m_dc, m_old, TRUE);
    }
    TPaletteScope(const TPaletteScope&) = delete;
    TPaletteScope& operator=(const TPaletteScope&) = delete;

private:
    HDC m_dc;
    TUniqueHandle<HPALETTE, TGdiRelease> m_palette;
    HPALETTE m_old = nullptr;
};

// The stretch mode for one draw, the previous one restored afterwards.
class TStretchModeScope {
public:
    TStretchModeScope(HDC dc, TStretchMode mode) : m_dc(dc) {
        if (mode == TStretchMode::Keep) return;
        if (mode == TStretchMode::Halftone) {
            // Setting halftone moves the brush origin; the target keeps its own.
            POINT origin{};
            GetBrushOrgEx(dc, &origin);
            m_old = SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
        } else {
            m_old = SetStretchBltMode(dc, COLORONCOLOR);
        }
    }
    ~TStretchModeScope() {
        if (m_old != 0) SetStretchBltMode(m_dc, m_old);
    }
    TStretchModeScope(const TStretchModeScope&) = delete;
    TStretchModeScope& operator=(const TStretchModeScope&) = delete;

private:
    HDC m_dc;
    int m_old = 0;
};

}  // namespace

void TGdiCanvas::FillRect(const TRect& rect) {
    TBrushHandle brush(CreateSolidBrush(ColorToRGB(BrushColor())));
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::FillRect(m_dc, &r, brush.Get());
}

TRect TGdiCanvas::ClipRect() const {
    RECT box{};
    if (GetClipBox(m_dc, &box) == ERROR) return {};
    return Rect(box.left, box.top, box.right, box.bottom);
}

void TGdiCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
    const TRect visible = Intersect(rect, ClipRect());
    if (bitmap.Empty() || visible.IsEmpty()) return;
    if (bitmap.Transparent()) {
        DrawKeyed(rect, visible, bitmap);
        return;
    }
    TDibHeader info;
    DescribeBitmap(bitmap, info);
    const TPaletteScope palette(m_dc, bitmap.Palette());
    const TStretchModeScope mode(m_dc, StretchModeFor(BitsPerPixel(), bitmap));
    const auto* header = reinterpret_cast<const BITMAPINFO*>(&info);
    const void* bits = bitmap.ScanLine(bitmap.Height() - 1);
    if (rect.Width() == bitmap.Width() && rect.Height() == bitmap.Height()) {
        // Unscaled: only the visible part of the source is handed over. Source rows count
        // from the bottom.
        const int x = visible.Left - rect.Left;
        const int y = visible.Top - rect.Top;
        StretchDIBits(m_dc, visible.Left, visible.Top, visible.Width(), visible.Height(), x,
                      bitmap.Height() - y - visible.Height(), visible.Width(), visible.Height(),
                      bits, header, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // Scaled: the system stretches only what the clip lets through.
    StretchDIBits(m_dc, rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, bitmap.Width(),
                  bitmap.Height(), bits, header, DIB_RGB_COLORS, SRCCOPY);
}

// The mask of the transparent colour is applied on the visible part: it is read back, the
// bitmap drawn over it except where it has that colour, and the result written back.
void TGdiCanvas::DrawKeyed(const TRect& rect, const TRect& visible, const TBitmap& bitmap) {
    TBitmap scratch;
    scratch.SetPixelFormat(pf32bit);
    scratch.SetSize(visible.Width(), visible.Height());
    CopyToBitmap(visible, scratch);
    TBitmapCanvas(scratch).StretchDraw(
        Bounds(rect.Left - visible.Left, rect.Top - visible.Top, rect.Width(), rect.Height()),
        bitmap);
    StretchDraw(visible, scratch);
}

void TGdiCanvas::CopyToBitmap(const TRect& rect, TBitmap& target) const {
    if (rect.IsEmpty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rect.Width();
    info.bmiHeader.biHeight = rect.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TUniqueHandle<HBITMAP, TGdiRelease> section(
        CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || bits == nullptr) return;
    TMemoryDcHandle memory(CreateCompatibleDC(m_dc));
    if (!memory) return;
    {
        TSelectScope select(memory.Get(), section.Get());
        BitBlt(memory.Get(), 0, 0, rect.Width(), rect.Height(), m_dc, rect.Left, rect.Top, SRCCOPY);
    }
    const int rowBytes = rect.Width() * 4;
    for (int row = 0; row < rect.Height() && row < target.Height(); ++row) {
        const auto* source =
            static_cast<const uint8_t*>(bits) +
            static_cast<size_t>(rect.Height() - 1 - row) * static_cast<size_t>(rowBytes);
        std::memcpy(target.ScanLine(row), source, static_cast<size_t>(rowBytes));
    }
}

// A memory context draws into its selected bitmap, whose bits decide how many colours the
// target holds; any other context has its device's.
int TGdiCanvas::BitsPerPixel() const {
    if (GetObjectType(m_dc) == OBJ_MEMDC) {
        BITMAP selected{};
        if (GetObjectW(GetCurrentObject(m_dc, OBJ_BITMAP), sizeof(selected), &selected) != 0) {
            return selected.bmBitsPixel * selected.bmPlanes;
        }
    }
    return GetDeviceCaps(m_dc, BITSPIXEL) * GetDeviceCaps(m_dc, PLANES);
}

}  // namespace pogoda
