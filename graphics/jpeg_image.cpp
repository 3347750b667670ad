/*
 * Keeps a JPEG file's compressed bytes in a shared, immutable Data and decodes them on demand into
 * a bitmap tagged with the settings used. CurrentBitmap returns that bitmap only while Settings
 * still equal those, so a change of Settings makes the next Bitmap or DrawInto decode again and
 * makes Width and Height fall back to the header or a scaled header read. Loading goes through
 * ReadData and ReplaceData, which drop every cached product of the old bytes and notify listeners.
 */
#include "graphics/jpeg_image.h"

#include <new>
#include <vector>

#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/byte_order.h"
#include "graphics/canvas.h"
#include "graphics/file_formats.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/screen_depth.h"

namespace pogoda {

POGODA_DEFINE_GRAPHIC_CLASS(TJPEGImage, TGraphic)

// The compressed bytes and header facts, shared by copies of one picture.
struct TJPEGImage::Data {
    std::vector<uint8_t> Bytes;
    jpeg::HeaderInfo Header;
};

TJPEGPixelFormat PixelFormatForScreen(int bitsPerPixel) {
    return bitsPerPixel <= 8 ? jf8Bit : jf24Bit;
}

TJPEGDefaults& JPEGDefaults() {
    // A function-local static, built once on the first call; edits through the returned reference
    // change what images made later copy.
    static TJPEGDefaults defaults = [] {
        TJPEGDefaults made;
        made.PixelFormat = PixelFormatForScreen(ScreenBitsPerPixel());
        return made;
    }();
    return defaults;
}

void RegisterJPEGFormats(TFileFormatsList& formats) {
    formats.RegisterFormat("jpeg", "JPEG Image File", TJPEGImage::ClassRef());
    formats.RegisterFormat("jpg", "JPEG Image File", TJPEGImage::ClassRef());
    JPEGDefaults();  // measures the screen now, at start-up
}

TJPEGImage::TJPEGImage() : Settings(JPEGDefaults()) {}

TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::Empty() const { return !m_data || m_data->Bytes.empty(); }

const TBitmap* TJPEGImage::CurrentBitmap() const {
    return m_bitmap && m_bitmapSettings == Settings ? m_bitmap.get() : nullptr;
}

int TJPEGImage::Width() const {
    if (const TBitmap* bitmap = CurrentBitmap()) {
        return bitmap->Width();
    }
    if (Empty()) {
        return 0;
    }
    if (Settings.Scale == jsFullSize) {
        return m_data->Header.Width;
    }
    // The scaled size is cached in mutable members and reread from the header only when
    // Settings.Scale differs from the cached scale; ReplaceData clears the cache.
    if (m_scaledFor != Settings.Scale) {
        const jpeg::HeaderInfo scaled = jpeg::ReadHeader(m_data->Bytes, Settings.Scale);
        m_scaledWidth = scaled.Width;
        m_scaledHeight = scaled.Height;
        m_scaledFor = Settings.Scale;
    }
    return m_scaledWidth;
}

int TJPEGImage::Height() const {
    if (const TBitmap* bitmap = CurrentBitmap()) {
        return bitmap->Height();
    }
    if (Empty()) {
        return 0;
    }
    if (Settings.Scale == jsFullSize) {
        return m_data->Header.Height;
    }
    Width();  // fills the cached scaled size
    return m_scaledHeight;
}

void TJPEGImage::SetWidth(int) {
    throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetHeight(int) {
    throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

const TPalette* TJPEGImage::Palette() const {
    const TBitmap* bitmap = CurrentBitmap();
    return bitmap != nullptr ? bitmap->Palette() : nullptr;
}

bool TJPEGImage::IsGrayscaleFile() const { return m_data && m_data->Header.Grayscale; }

bool TJPEGImage::IsProgressiveFile() const { return m_data && m_data->Header.Progressive; }

void TJPEGImage::ReadStoredData(TStream& stream) {
    uint8_t raw[4];
    stream.ReadBuffer(raw, sizeof raw);
    ReadData(stream, LittleEndian32(raw));
}

void TJPEGImage::WriteStoredData(TStream& stream) const {
    // An empty image writes a count of 0 and no bytes, which ReadData reads back as empty data
    // without calling libjpeg.
    const auto count = static_cast<uint32_t>(m_data ? m_data->Bytes.size() : 0);
    uint8_t raw[4];
    PutLittleEndian32(raw, count);
    stream.WriteBuffer(raw, sizeof raw);
    SaveStream(stream);
}

void TJPEGImage::LoadStream(TStream& stream) {
    ReadData(stream, stream.Size() - stream.Position());
}

void TJPEGImage::SaveStream(TStream& stream) const {
    if (m_data) {
        stream.WriteBuffer(m_data->Bytes.data(), static_cast<int64_t>(m_data->Bytes.size()));
    }
}

void TJPEGImage::ReadData(TStream& stream, int64_t count) {
    // A count the stream cannot supply fails before anything of that size is allocated.
    if (count < 0 || count > stream.Size() - stream.Position()) {
        throw EReadError(messages::kReadError);
    }
    auto data = std::make_shared<Data>();
    data->Bytes.resize(static_cast<size_t>(count));
    stream.ReadBuffer(data->Bytes.data(), count);
    if (count > 0) {
        // An empty file keeps the default header (size 0); a header libjpeg rejects raises EJPEG
        // here, before ReplaceData, so the current picture is kept.
        data->Header = jpeg::ReadHeader(data->Bytes, jsFullSize);
    }
    ReplaceData(std::move(data));
}

// Drops the bitmap, the failure mark that stops DrawInto retrying, and the scaled size. Copies of
// the old picture keep their own shared Data.
void TJPEGImage::ReplaceData(std::shared_ptr<const Data> data) {
    m_data = std::move(data);
    m_bitmap.reset();
    m_decodeFailed = false;
    m_scaledFor.reset();
    SetPaletteModified(true);
    NotifyChanged(this);
}

void TJPEGImage::DecodeToBitmap() {
    // Held here, so that a progress handler that replaces the picture frees neither.
    const std::shared_ptr<const Data> data = m_data;
    const auto bitmap = std::make_shared<TBitmap>();
    const TJPEGDefaults settings = Settings;
    // Published before decoding, so size queries and draws made from progress handlers see the
    // rows decoded so far.
    m_bitmap = bitmap;
    m_bitmapSettings = settings;
    m_decodeFailed = false;
    if (!data || data->Bytes.empty()) {
        return;
    }
    try {
        RunDecoder(*data, settings, *bitmap);
    } catch (const EAbort&) {
        // A progress handler stopped the decoding: the rows decoded so far are the picture.
    } catch (...) {
        // Only a bitmap still owned by this image is dropped; if a handler replaced the picture,
        // its new state is left alone and not marked failed.
        if (m_bitmap == bitmap) {
            m_bitmap.reset();
            m_decodeFailed = true;
        }
        throw;
    }
    // Palette listeners are told only for 8-bit output, the one layout with a palette.
    if (bitmap->PixelFormat() == pf8bit) {
        SetPaletteModified(true);
        NotifyChanged(this);
    }
}

void TJPEGImage::RunDecoder(const Data& data, const TJPEGDefaults& settings, TBitmap& bitmap) {
    TRect none;
    ReportProgress(psStarting, 0, false, none, {});
    try {
        const jpeg::ProgressFn progress = [this](TProgressStage stage, uint8_t percent,
                                                 bool redrawNow, TRect& band) {
            ReportProgress(stage, percent, redrawNow, band, {});
        };
        jpeg::Decode(data.Bytes, settings, bitmap, progress);
    } catch (...) {
        ReportProgress(psEnding, 0, false, none, {});
        throw;
    }
    const bool paletteModified = bitmap.PixelFormat() == pf8bit;
    if (paletteModified) {
        SetPaletteModified(true);
    }
    ReportProgress(psEnding, 100, paletteModified, none, {});
}

const TBitmap& TJPEGImage::Bitmap() {
    if (CurrentBitmap() == nullptr) {
        DecodeToBitmap();
    }
    if (!m_bitmap) {
        // A progress handler replaced the picture while it was decoded: nothing is decoded yet.
        static const TBitmap kNothing;
        return kNothing;
    }
    return *m_bitmap;
}

void TJPEGImage::DrawInto(TCanvas& canvas, const TRect& rect) {
    if (Empty()) {
        return;
    }
    // Skips decoding when a decoding with these same settings failed; a change of Settings allows
    // another try.
    if (CurrentBitmap() == nullptr && !(m_decodeFailed && m_bitmapSettings == Settings)) {
        try {
            DecodeToBitmap();
        } catch (const EInvalidGraphic&) {
            // Remembered by DecodeToBitmap; the picture draws nothing.
        } catch (const EOutOfMemory&) {
        } catch (const std::bad_alloc&) {
        }
    }
    const TBitmap* bitmap = CurrentBitmap();
    if (bitmap != nullptr && !bitmap->Empty()) {
        canvas.StretchDraw(rect, *bitmap);
    }
}

void TJPEGImage::Assign(const TPersistent* source) {
    const auto* jpeg = dynamic_cast<const TJPEGImage*>(source);
    if (jpeg == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    // Without this, ReplaceData would drop this image's own decoded bitmap.
    if (jpeg == this) {
        return;
    }
    // Settings are copied first so listeners notified by ReplaceData see them with the new data;
    // the bitmap is not shared and is decoded again on first use.
    Settings = jpeg->Settings;
    ReplaceData(jpeg->m_data);
}

}  // namespace pogoda
