#pragma once

// Small value types shared by the picture code: colours, rectangles, pixel formats and the
// progress event of a graphic.

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/events.h"

namespace pogoda {

class TObject;

// A colour as Windows stores it: 0x00BBGGRR. The values above 0x00FFFFFF are markers.
using TColor = int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr uint8_t RedOf(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive, as in Windows.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}
// The common part of two rectangles; empty (IsEmpty) when they do not meet.
inline TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

// Nearest-pixel stretching of a source length onto a target rectangle's side: the source
// position that target position t (counted from the rectangle's edge) shows.
inline int StretchSource(int t, int sourceLength, int targetLength) {
    return static_cast<int>(int64_t{t} * sourceLength / targetLength);
}

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

enum TProgressStage { psStarting, psRunning, psEnding };

// Sender, stage, percent done, redraw now, the rectangle that changed, a message.
using TProgressEvent = TEvent<TObject*, TProgressStage, uint8_t, bool, TRect&, const std::string&>;

}  // namespace pogoda
