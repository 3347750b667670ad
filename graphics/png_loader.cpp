#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/checked_size.h"
#include "core/streams.h"
#include "graphics/byte_order.h"
#include "graphics/png_chunks.h"
#include "graphics/png_filters.h"
#include "graphics/png_graphic.h"
#include "graphics/png_image_data.h"
#include "graphics/read_ahead_stream.h"

namespace pogoda {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

TSampleScheme SchemeOf(uint8_t colorType) {
    switch (colorType) {
        case 0:
            return ssGray;
        case 2:
            return ssRGB;
        case 3:
            return ssIndexed;
        case 4:
            return ssGrayAlpha;
        case 6:
            return ssRGBA;
        default:
            return ssUnknown;
    }
}

}  // namespace

// The colour the bitmap is cleared to. Gray and indexed pictures are drawn through a palette,
// so theirs is the palette index a pixel of the bKGD sample gets: it shows as that pixel does.
struct TPNGBackground {
    TColor Color = clWhite;
    std::optional<uint8_t> Index;
    void Fill(TBitmap& bitmap, const TRect& rect) const;
};

// The state of one load: the stream, the current chunk, the image data and what the
// ancillary chunks said. It lives only inside LoadStream.
class TPNGLoader {
public:
    TPNGLoader(TPNGGraphic& graphic, TReadAheadStream& stream)
        : m_graphic(graphic), m_colors(*graphic.m_colorManager), m_stream(stream), m_chunks(stream),
          m_imageData(m_chunks) {}

    void Load();

private:
    bool ReadImageSummary(TPNGImageSummary& summary);
    void ReadHeader();
    void ChunkLoop();
    void ReadPalette();
    void ReadGamma();
    void ReadBackground();
    std::optional<uint8_t> PixelIndexOf(uint32_t sample) const;
    void ReadTransparency();
    size_t ConfigureConversion();
    void DecodeImageData();
    bool DecodeRows(uint8_t* current, uint8_t* previous, size_t rowBytes, size_t channels);
    void Report(TProgressStage stage, const std::string& message);
    void Finish();

    TPNGGraphic& m_graphic;
    TColorManager& m_colors;
    TReadAheadStream& m_stream;
    TPNGChunkReader m_chunks;
    TPNGImageData m_imageData;
    int64_t m_base = 0;
    size_t m_bytesPerPixel = 1;
    std::optional<TPalette> m_palette;
    TColor m_transparentColor = clNone;
    TPNGBackground m_background;
    bool m_imageDecoded = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_bitDepth = 0;
    uint8_t m_colorType = 0;
    uint32_t m_rowsDecoded = 0;
};

namespace {

// Fills the rows from a counter's value to the bottom when it goes out of scope.
class TBackgroundBelow {
public:
    TBackgroundBelow(TBitmap& bitmap, const uint32_t& firstRow, const TPNGBackground& background)
        : m_bitmap(bitmap), m_firstRow(firstRow), m_background(background) {}
    TBackgroundBelow(const TBackgroundBelow&) = delete;
    TBackgroundBelow& operator=(const TBackgroundBelow&) = delete;
    ~TBackgroundBelow() {
        m_background.Fill(
            m_bitmap, Rect(0, static_cast<int>(m_firstRow), m_bitmap.Width(), m_bitmap.Height()));
    }

private:
    TBitmap& m_bitmap;
    const uint32_t& m_firstRow;
    const TPNGBackground& m_background;
};

}  // namespace

void TPNGBackground::Fill(TBitmap& bitmap, const TRect& rect) const {
    if (Index) {
        bitmap.FillRectIndex(rect, *Index);
    } else {
        bitmap.FillRect(rect, Color);
    }
}

bool TPNGLoader::ReadImageSummary(TPNGImageSummary& summary) {
    summary = TPNGImageSummary{};
    summary.FileGamma = 1.0f;
    uint8_t signature[8];
    if (m_stream.Read(signature, sizeof signature) != sizeof signature ||
        std::memcmp(signature, kSignature, sizeof signature) != 0) {
        return false;
    }
    m_chunks.ReadChunkHeader();
    if (!m_chunks.IsChunk("IHDR")) {
        return false;
    }
    summary.Options |= 1;
    const std::vector<uint8_t>& raw = m_chunks.ReadChunkData();
    if (raw.size() < 13) {
        return false;
    }
    const uint8_t* h = raw.data();
    summary.Width = BigEndian32(h);
    summary.Height = BigEndian32(h + 4);
    // Zero sizes are invalid; so are sizes above 2^31-1, which PNG does not allow.
    constexpr uint32_t kMaxSize = std::numeric_limits<int32_t>::max();
    if (summary.Width == 0 || summary.Height == 0 || summary.Width > kMaxSize ||
        summary.Height > kMaxSize) {
        return false;
    }
    summary.ColorScheme = SchemeOf(h[9]);
    summary.BitsPerSample = h[8];
    summary.Compression = h[10] == 0 ? 2 : 0;
    summary.Interlaced = h[12] == 1;
    summary.HasAlpha = summary.ColorScheme == ssGrayAlpha || summary.ColorScheme == ssRGBA;
    summary.FilterMethod = h[11];
    for (;;) {
        m_chunks.ReadChunkHeader();
        if (m_chunks.IsChunk("IEND")) {
            break;
        }
        if (!m_chunks.IsChunk("gAMA")) {
            m_chunks.SkipChunk();
            continue;
        }
        const std::vector<uint8_t>& gamma = m_chunks.ReadChunkData();
        if (gamma.size() >= 4) {
            summary.FileGamma = static_cast<float>(BigEndian32(gamma.data()) / 100000.0);
            break;
        }
    }
    return true;
}

void TPNGLoader::Report(TProgressStage stage, const std::string& message) {
    m_graphic.ReportProgress(stage, 0, false, m_graphic.m_progressRect, message);
}

void TPNGLoader::Load() {
    m_graphic.Clear();
    // Nothing of a previous load may stay: not its transparency, nor its colour description
    // (row routine, alpha option, gamma table built for its sample widths).
    m_graphic.SetTransparent(false);
    m_graphic.SetPaletteModified(false);
    m_colors = TColorManager();
    m_base = m_stream.Position();
    if (!ReadImageSummary(m_graphic.m_summary)) {
        Fail(TPNGFailure::InvalidFormat);
    }
    const TPNGImageSummary& summary = m_graphic.m_summary;
    m_stream.SetPosition(m_base + 8);
    m_graphic.m_progressRect = Rect(0, 0, static_cast<int>(summary.Width), 1);
    Report(psStarting, "Preparing...");
    m_chunks.ReadChunkHeader();
    m_colors.SetSourceOptions(coBigEndian16);
    try {
        ReadHeader();
        if (summary.Compression != 2) {
            Fail(TPNGFailure::CompressionNotSupported);
        }
        m_imageData.StartInflate();
        ChunkLoop();
    } catch (...) {
        try {
            Finish();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    Finish();
}

void TPNGLoader::Finish() {
    m_imageData.EndInflate();
    m_chunks.FreeData();
    Report(psEnding, "");
}

void TPNGLoader::ReadHeader() {
    const std::vector<uint8_t>& raw = m_chunks.ReadChunkData();
    if (raw.size() < 13) {
        Fail(TPNGFailure::InvalidFormat);
    }
    m_width = BigEndian32(raw.data());
    m_height = BigEndian32(raw.data() + 4);
    m_bitDepth = raw[8];
    m_colorType = raw[9];
}

void TPNGLoader::ChunkLoop() {
    m_chunks.ReadChunkHeader();
    for (;;) {
        if (m_chunks.IsChunk("IDAT") && !m_imageDecoded) {
            Report(psEnding, "");
            DecodeImageData();
            m_imageDecoded = true;
            // The chunk that follows the image data is passed over unread, whatever it is.
        } else if (m_chunks.IsChunk("IDAT")) {
            m_chunks.SkipChunk();  // image data again after other chunks: decoded once only
            m_chunks.ReadChunkHeader();
            continue;
        } else if (m_chunks.IsChunk("PLTE")) {
            ReadPalette();
            m_chunks.ReadChunkHeader();
            continue;
        } else if (m_chunks.IsChunk("gAMA")) {
            ReadGamma();
            m_chunks.ReadChunkHeader();
            continue;
        } else if (m_chunks.IsChunk("bKGD")) {
            ReadBackground();
            m_chunks.ReadChunkHeader();
            continue;
        } else if (m_chunks.IsChunk("tRNS")) {
            ReadTransparency();
            m_chunks.ReadChunkHeader();
            continue;
        }
        m_chunks.SkipChunk();
        if (m_chunks.IsChunk("IEND")) {
            // A file without image data has no picture to show; it is not an empty success.
            if (!m_imageDecoded) {
                Fail(TPNGFailure::InvalidFormat);
            }
            return;
        }
        if (m_chunks.IsCritical()) {
            Fail(TPNGFailure::CriticalChunk);
        }
        m_chunks.ReadChunkHeader();
    }
}

void TPNGLoader::ReadPalette() {
    if (m_chunks.ChunkLength() % 3 != 0 || m_chunks.ChunkLength() == 0) {
        Fail(TPNGFailure::InvalidPalette);
    }
    const std::vector<uint8_t>& raw = m_chunks.ReadChunkData();
    if (m_colorType != 3) {
        return;
    }
    m_bytesPerPixel = ConfigureConversion();
    // A palette longer than the bit depth can index is cut to what it can index.
    const uint32_t count =
        std::min<uint32_t>(m_chunks.ChunkLength() / 3, 1u << std::min<int>(m_bitDepth, 8));
    const uint8_t* planes[] = {raw.data()};
    m_palette = m_colors.BuildColourPalette(planes, 0, count, false);
}

void TPNGLoader::ReadGamma() {
    const std::vector<uint8_t>& raw = m_chunks.ReadChunkData();
    if (raw.size() < 4) {
        return;
    }
    const auto gamma = static_cast<float>(BigEndian32(raw.data()) / 100000.0);
    m_colors.SetGamma(gamma, 2.2f);
    m_colors.SetTargetOptions(m_colors.TargetOptions() | coGammaCorrect);
    m_graphic.m_summary.Options |= 2;
}

void TPNGLoader::ReadBackground() {
    const std::vector<uint8_t>& raw = m_chunks.ReadChunkData();
    const uint8_t* d = raw.data();
    auto sample = [this](uint16_t v) {
        return static_cast<uint8_t>(m_bitDepth == 16 ? v * 255 / 65535 : v);
    };
    if ((m_colorType == 2 || m_colorType == 6) && raw.size() >= 6) {
        m_background.Color = RGBColor(sample(BigEndian16(d)), sample(BigEndian16(d + 2)),
                                      sample(BigEndian16(d + 4)));
    } else if ((m_colorType == 0 || m_colorType == 4) && raw.size() >= 2) {
        m_background.Index = PixelIndexOf(BigEndian16(d));
    } else if (m_colorType == 3 && !raw.empty()) {
        m_background.Index = PixelIndexOf(d[0]);
    }
}

// The index ConvertRow writes for a gray or indexed sample; none for a sample the bit depth
// cannot hold.
std::optional<uint8_t> TPNGLoader::PixelIndexOf(uint32_t sample) const {
    const int d = m_bitDepth;
    if (d == 16) {
        return static_cast<uint8_t>(sample * 255 / 65535);
    }
    if ((d != 1 && d != 2 && d != 4 && d != 8) || sample >= (1u << d)) {
        return std::nullopt;
    }
    // 2-bit samples are spread over the 4-bit bitmap's index range.
    const uint32_t sourceMax = (1u << d) - 1;
    const uint32_t targetMax = d == 2 ? 15 : sourceMax;
    return static_cast<uint8_t>(sample * targetMax / sourceMax);
}

void TPNGLoader::ReadTransparency() {
    const std::vector<uint8_t>& raw = m_chunks.ReadChunkData();
    const uint8_t* d = raw.data();
    auto sample = [this](uint16_t v) {
        if (m_bitDepth == 16) {
            return static_cast<uint8_t>(v * 255 / 65535);
        }
        // 2-bit keys follow the 2-to-4-bit spreading of the pixels.
        return static_cast<uint8_t>(m_bitDepth == 2 ? v * 5 : v);
    };
    if (m_colorType == 0 && raw.size() >= 2) {
        const uint8_t g = sample(BigEndian16(d));
        m_transparentColor = RGBColor(g, g, g);
    } else if (m_colorType == 2 && raw.size() >= 6) {
        m_transparentColor = RGBColor(sample(BigEndian16(d)), sample(BigEndian16(d + 2)),
                                      sample(BigEndian16(d + 4)));
    }
}

size_t TPNGLoader::ConfigureConversion() {
    const int d = m_bitDepth;
    auto describe = [this](TSampleScheme source, TSampleScheme target, int sourceBits,
                           int targetBits, int samples) {
        m_colors.SetSourceColorScheme(source);
        m_colors.SetTargetColorScheme(target);
        m_colors.SetSourceBitsPerSample(sourceBits);
        m_colors.SetTargetBitsPerSample(targetBits);
        m_colors.SetSourceSamplesPerPixel(samples);
        m_colors.SetTargetSamplesPerPixel(samples);
    };
    switch (m_colorType) {
        case 0:
            if (d == 1 || d == 2 || d == 4 || d == 8 || d == 16) {
                describe(ssGray, ssGray, d, d == 2 ? 4 : (d == 16 ? 8 : d), 1);
                m_graphic.SetPixelFormat(m_colors.PixelFormatOf(1));
                m_palette = m_colors.BuildGrayPalette(false);
                return static_cast<size_t>((d + 7) / 8);
            }
            break;
        case 2:
            if (d == 8 || d == 16) {
                describe(ssRGB, ssBGR, d, 8, 3);
                m_graphic.SetPixelFormat(pf24bit);
                return static_cast<size_t>(3 * d / 8);
            }
            break;
        case 3:
            if (d == 1 || d == 2 || d == 4 || d == 8) {
                describe(ssIndexed, ssIndexed, d, d == 2 ? 4 : d, 1);
                m_graphic.SetPixelFormat(m_colors.PixelFormatOf(1));
                return 1;
            }
            break;
        case 4:
            if (d == 8 || d == 16) {
                describe(ssGrayAlpha, ssIndexed, d, 8, 1);
                m_graphic.SetPixelFormat(pf8bit);
                m_palette = m_colors.BuildGrayPalette(false);
                return static_cast<size_t>(2 * d / 8);
            }
            break;
        case 6:
            if (d == 8 || d == 16) {
                describe(ssRGBA, ssBGRA, d, 8, 4);
                m_graphic.SetPixelFormat(pf32bit);
                return static_cast<size_t>(4 * d / 8);
            }
            break;
        default:
            break;
    }
    Fail(TPNGFailure::InvalidColorFormat);
}

void TPNGLoader::DecodeImageData() {
    Report(psStarting, "Transfering...");
    if (m_graphic.PixelFormat() == pfDevice) {
        m_bytesPerPixel = ConfigureConversion();
    }
    const size_t channels = m_bitDepth == 16 ? m_bytesPerPixel / 2 : m_bytesPerPixel;
    const uint64_t rowBytes = CheckedMul((CheckedMul(m_width, m_bitDepth) + 7) / 8, channels);

    // The bitmap and both row buffers must fit in the pixel memory limit together; nothing
    // is allocated before that is known.
    const int width = static_cast<int>(m_width);
    const int height = static_cast<int>(m_height);
    const uint64_t bufferBytes = CheckedAdd(rowBytes, 1);
    TBitmap::RequireRoom(width, height, m_graphic.PixelFormat(), CheckedMul(bufferBytes, 2));
    if (m_palette) {
        m_graphic.SetPalette(*m_palette);
    }
    m_graphic.SetSizeUncleared(width, height);
    // Rows the image data does not reach show the background. Interlaced images fill in every
    // row from the first pass on; the others are filled below the last decoded row at the end,
    // also when decoding fails, so no row is written twice.
    const bool interlaced = m_graphic.m_summary.Interlaced;
    if (interlaced) {
        m_background.Fill(m_graphic, Rect(0, 0, width, height));
    }
    const TBackgroundBelow background(m_graphic, interlaced ? m_height : m_rowsDecoded,
                                      m_background);
    if (m_transparentColor != clNone) {
        m_graphic.SetTransparentColor(m_transparentColor);
        m_graphic.SetTransparent(true);
    }
    std::vector<uint8_t> current(CheckedNarrow<size_t>(bufferBytes));
    std::vector<uint8_t> previous(current.size());
    m_imageData.ReserveAhead(CheckedMul(bufferBytes, m_height));
    // Where the image data starts; a second, row-by-row pass over it begins there.
    const TPNGChunkReader::TMark start = m_chunks.Mark();
    const TRect startProgress = m_graphic.m_progressRect;
    if (!DecodeRows(current.data(), previous.data(), static_cast<size_t>(rowBytes), channels) &&
        m_imageData.AheadFailed()) {
        // Inflating ahead met an error or the end of the stream. Where a row-by-row read
        // stops then depends on row boundaries, so the data is decoded again that way.
        m_imageData.RestartRowByRow(start);
        m_rowsDecoded = 0;
        m_graphic.m_progressRect = startProgress;
        if (interlaced) {
            m_background.Fill(m_graphic, Rect(0, 0, width, height));
        }
        std::fill(current.begin(), current.end(), uint8_t{0});
        std::fill(previous.begin(), previous.end(), uint8_t{0});
        DecodeRows(current.data(), previous.data(), static_cast<size_t>(rowBytes), channels);
    }

    // The rest of the image data is read (and checked) but not inflated.
    while (m_chunks.IsChunk("IDAT")) {
        m_chunks.ReadImageChunk();
        m_chunks.ReadChunkHeader();
    }
}

// Returns false when the image data ends before the last row; the rows not reached keep the
// background.
bool TPNGLoader::DecodeRows(uint8_t* current, uint8_t* previous, size_t rowBytes, size_t channels) {
    const uint32_t width = m_width;
    auto store = [&](uint32_t row, const uint8_t* unfiltered, uint8_t mask) {
        const uint8_t* planes[] = {unfiltered};
        m_colors.ConvertRow(planes, m_graphic.ScanLine(static_cast<int>(row)), width, mask);
    };
    auto convert = [&](uint32_t row, size_t length, uint8_t mask) {
        Unfilter(current[0], current + 1, previous + 1, length, m_bytesPerPixel);
        store(row, current + 1, mask);
        std::swap(current, previous);
    };
    auto advanceProgress = [this] {
        m_graphic.m_progressRect.Top += 1;
        m_graphic.m_progressRect.Bottom += 1;
    };
    if (!m_graphic.m_summary.Interlaced) {
        const auto count = static_cast<uint32_t>(rowBytes + 1);
        // A row is unfiltered where it lies in the inflated data when that holds it, else in
        // whichever buffer the row above is not in. The row above stays where it was: taking
        // the next row never inflates over it (see BufferedRow).
        const uint8_t* above = previous + 1;  // zeros
        for (uint32_t row = 0; row < m_height; ++row) {
            uint8_t* filtered = m_imageData.BufferedRow(count);
            const bool inPlace = filtered != nullptr;
            if (inPlace) {
                m_imageData.DropRow(count);
            } else {
                filtered = above == current + 1 ? previous : current;
                if (!m_imageData.TakeRow(filtered, count)) {
                    return false;
                }
            }
            // Paeth rows, most of a photograph's, are undone two at a time where the row below
            // is inflated already. Looking for it after a row taken out of the inflated data may
            // inflate the next piece over the row above, which is kept first.
            const bool paeth = filtered[0] == 4 && row + 1 < m_height;
            const bool aboveInData = above != current + 1 && above != previous + 1;
            if (paeth && !inPlace && aboveInData) {
                uint8_t* kept = filtered == current ? previous : current;
                std::memcpy(kept + 1, above, rowBytes);
                above = kept + 1;
            }
            uint8_t* next = paeth ? m_imageData.BufferedRow(count) : nullptr;
            if (next != nullptr && next[0] == 4 &&
                UnfilterPaethPair(filtered + 1, next + 1, above, rowBytes, m_bytesPerPixel)) {
                m_imageData.DropRow(count);
                store(row, filtered + 1, 0xFF);
                m_rowsDecoded = ++row;
                advanceProgress();
                filtered = next;
            } else {
                Unfilter(filtered[0], filtered + 1, above, rowBytes, m_bytesPerPixel);
            }
            store(row, filtered + 1, 0xFF);
            above = filtered + 1;
            m_rowsDecoded = row + 1;
            advanceProgress();
        }
        return true;
    }
    for (size_t pass = 0; pass < kAdam7Passes.size(); ++pass) {
        const TAdam7Pass& p = kAdam7Passes[pass];
        if (width <= p.StartColumn) {
            continue;
        }
        const uint64_t passWidth =
            (uint64_t{width} + p.ColumnStep - 1 - p.StartColumn) / p.ColumnStep;
        const size_t passBytes = static_cast<size_t>((passWidth * m_bitDepth + 7) / 8 * channels);
        std::fill(previous, previous + passBytes + 1, uint8_t{0});
        for (uint32_t row = p.StartRow; row < m_height; row += p.RowStep) {
            if (!m_imageData.TakeRow(current, static_cast<uint32_t>(passBytes + 1))) {
                return false;
            }
            convert(row, passBytes, p.Mask);
            if (pass == kAdam7Passes.size() - 1) {
                advanceProgress();
            }
        }
    }
    return true;
}

void TPNGGraphic::LoadStream(TStream& stream) {
    // A buffer the system refuses (the read-ahead block, a chunk, a row) fails the load like
    // refused input.
    GuardAllocation([&] {
        TReadAheadStream input(stream);
        TPNGLoader loader(*this, input);
        loader.Load();
    });
}

}  // namespace pogoda
