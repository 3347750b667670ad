#pragma once

// JPEG pictures over libjpeg: the compressed bytes are kept (and shared between copies);
// they are decoded into a bitmap the first time the picture is drawn.

#include <memory>
#include <optional>

#include "core/exceptions.h"
#include "graphics/graphic.h"

namespace pogoda {

class TBitmap;
class TMemoryStream;
class TFileFormatsList;

POGODA_EXCEPTION(EJPEG, EInvalidGraphic);

enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum TJPEGPixelFormat { jf24Bit, jf8Bit };
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

// The settings a new TJPEGImage copies.
struct TJPEGDefaults {
    friend bool operator==(const TJPEGDefaults&, const TJPEGDefaults&) = default;

    int CompressionQuality = 90;
    bool Grayscale = false;
    TJPEGPerformance Performance = jpBestQuality;
    TJPEGPixelFormat PixelFormat = jf24Bit;
    bool ProgressiveDisplay = false;
    bool ProgressiveEncoding = false;
    TJPEGScale Scale = jsFullSize;
    bool Smoothing = true;
};
// The process-wide defaults; made on first use (the JPEG unit's start-up), when the pixel
// format is chosen from the screen's depth.
TJPEGDefaults& JPEGDefaults();
// 8-bit output for screens of 8 bits per pixel or fewer, else 24-bit.
TJPEGPixelFormat PixelFormatForScreen(int bitsPerPixel);

class TJPEGImage : public TGraphic {
    POGODA_GRAPHIC_CLASS(TJPEGImage)
public:
    TJPEGImage();
    ~TJPEGImage() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // A JPEG's size cannot be set: EInvalidGraphicOperation "Cannot change the size of a JPEG
    // image".
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    const TPalette* Palette() const override;

    // Stored data: a 32-bit little-endian byte count, then that many bytes of a JPEG file.
    void ReadStoredData(TStream& stream) override;
    void WriteStoredData(TStream& stream) const override;
    // The rest of the stream is the JPEG file.
    void LoadStream(TStream& stream) override;
    void SaveStream(TStream& stream) const override;

    // Decodes into a new bitmap now; libjpeg errors raise EJPEG "JPEG error #%d" and leave no
    // bitmap. An EAbort from a progress handler ends the decoding quietly: the bitmap keeps
    // the rows decoded so far.
    void DecodeToBitmap();
    // The decoded bitmap (decoding first when there is none for the current settings).
    const TBitmap& Bitmap();
    // Draws the decoded bitmap, decoding first when needed. A decoding that failed is not
    // tried again for the same settings, and its failure is not raised here: the picture then
    // draws nothing, so painting never turns a bad file into an error box.
    void DrawInto(TCanvas& canvas, const TRect& rect) override;

    // Header facts of the compressed data.
    bool IsGrayscaleFile() const;
    bool IsProgressiveFile() const;

    // May change at any time: the next size query, decoding or draw uses the new values.
    TJPEGDefaults Settings;

    // Shares the compressed data of another JPEG image; a bitmap source is not converted.
    void Assign(const TPersistent* source) override;

private:
    struct Data;
    void ReadData(TStream& stream, int64_t count);
    void ReplaceData(std::shared_ptr<const Data> data);
    // The bitmap decoded with the current settings, null when there is none.
    const TBitmap* CurrentBitmap() const;
    // Reports starting and ending around the decoder.
    void RunDecoder(const Data& data, const TJPEGDefaults& settings, TBitmap& bitmap);

    std::shared_ptr<const Data> m_data;
    // Shared with a decoding under way, which keeps writing into it even if a progress
    // handler replaces the picture.
    std::shared_ptr<TBitmap> m_bitmap;
    // The settings of the bitmap, or of the decoding that failed.
    TJPEGDefaults m_bitmapSettings;
    bool m_decodeFailed = false;
    mutable std::optional<TJPEGScale> m_scaledFor;
    mutable int m_scaledWidth = 0;
    mutable int m_scaledHeight = 0;
};

// The JPEG unit's start-up: registers "jpeg" and "jpg".
void RegisterJPEGFormats(TFileFormatsList& formats);

}  // namespace pogoda
