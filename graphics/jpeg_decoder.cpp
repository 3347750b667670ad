#include "graphics/jpeg_decoder.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

#include "core/text.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_rows.h"

namespace pogoda::jpeg {

namespace {

constexpr size_t kBlockSize = 4096;
constexpr int kQuantizedColors = 236;
constexpr int kMaxShownScans = 64;
constexpr auto kProgressInterval = std::chrono::milliseconds(500);

// Everything libjpeg's callbacks reach, kept with the decompressor. Only trivially
// destructible state lies between a longjmp and its setjmp.
struct Session {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr monitor{};
    std::jmp_buf jump{};
    std::span<const uint8_t> data;
    size_t position = 0;
    JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    // Set when a progress handler threw; rethrown once libjpeg is out of the way.
    std::exception_ptr pending;
    const ProgressFn* progress = nullptr;
    bool firstProgress = true;
    std::chrono::steady_clock::time_point lastReport{};
    int lastPercent = -1;
    int lastRow = 0;
    bool created = false;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }
};

Session& SessionOf(j_common_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }
Session& SessionOf(j_decompress_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo) { std::longjmp(SessionOf(cinfo).jump, 1); }
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    Session& s = SessionOf(cinfo);
    if (s.position < s.data.size()) {
        const size_t count = std::min(kBlockSize, s.data.size() - s.position);
        s.source.next_input_byte = s.data.data() + s.position;
        s.source.bytes_in_buffer = count;
        s.position += count;
    } else {
        // A truncated file ends as if its end-of-image marker had come.
        s.source.next_input_byte = s.endOfImage;
        s.source.bytes_in_buffer = sizeof s.endOfImage;
    }
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    Session& s = SessionOf(cinfo);
    if (count <= 0) {
        return;
    }
    auto remaining = static_cast<size_t>(count);
    while (remaining > s.source.bytes_in_buffer) {
        remaining -= s.source.bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    s.source.next_input_byte += remaining;
    s.source.bytes_in_buffer -= remaining;
}

void ReportRows(Session& s) {
    const auto& info = s.info;
    const auto now = std::chrono::steady_clock::now();
    if (s.firstProgress) {
        s.firstProgress = false;
        s.lastReport = now;
        return;
    }
    if (now - s.lastReport < kProgressInterval) {
        return;
    }
    const auto& m = s.monitor;
    const int passes = m.total_passes > 0 ? m.total_passes : 1;
    const double done = m.pass_limit > 0 ? static_cast<double>(m.pass_counter) / m.pass_limit : 0;
    const int percent = static_cast<int>((done + m.completed_passes) * 100 / passes);
    if (percent == s.lastPercent) {
        return;
    }
    s.lastPercent = percent;
    s.lastReport = now;
    const int row = static_cast<int>(info.output_scanline);
    TRect band = Rect(0, s.lastRow, static_cast<int>(info.output_width), row);
    s.lastRow = row;
    (*s.progress)(psRunning, static_cast<uint8_t>(std::clamp(percent, 0, 100)), band.Height() > 3,
                  band);
}

void ProgressMonitor(j_common_ptr cinfo) {
    Session& s = SessionOf(cinfo);
    try {
        ReportRows(s);
    } catch (...) {
        s.pending = std::current_exception();
    }
    // Leaves through libjpeg's C frames only after the catch block has been left.
    if (s.pending) {
        std::longjmp(s.jump, 2);
    }
}

void Prepare(Session& s, std::span<const uint8_t> data) {
    s.data = data;
    s.info.err = jpeg_std_error(&s.error);
    s.error.error_exit = ErrorExit;
    s.error.emit_message = EmitMessage;
    s.error.output_message = OutputMessage;
    s.info.client_data = &s;
    s.source.init_source = InitSource;
    s.source.fill_input_buffer = FillInputBuffer;
    s.source.skip_input_data = SkipInputData;
    s.source.resync_to_restart = jpeg_resync_to_restart;
    s.source.term_source = TermSource;
}

// Runs one step of libjpeg work; false when libjpeg failed or a handler threw. The step must
// hold no object with a destructor, since a failure jumps over it.
template <class Step>
bool Guarded(Session& s, Step step) {
    if (setjmp(s.jump) != 0) {
        return false;
    }
    step();
    return true;
}

[[noreturn]] void RaiseFailure(Session& s) {
    if (s.pending) {
        std::rethrow_exception(s.pending);
    }
    throw EJPEG(Format("JPEG error #%d", s.error.msg_code));
}

void Run(Session& s, auto step) {
    if (!Guarded(s, step)) {
        RaiseFailure(s);
    }
}

void Create(Session& s) {
    Run(s, [&] {
        jpeg_create_decompress(&s.info);
        s.created = true;
        s.info.client_data = &s;
        s.info.src = &s.source;
        s.source.bytes_in_buffer = 0;
        s.source.next_input_byte = nullptr;
    });
}

void ApplyScale(jpeg_decompress_struct& info, TJPEGScale scale) {
    info.scale_num = 1;
    info.scale_denom = 1u << static_cast<unsigned>(scale);
}

// Gray, colour and CMYK files are turned into bitmaps; anything else (two components, five
// and more) would make libjpeg write rows of a layout no bitmap has, so it is refused.
void RequireKnownLayout(jpeg_decompress_struct& info) {
    int components = 0;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            components = 1;
            break;
        case JCS_RGB:
        case JCS_YCbCr:
            components = 3;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            components = 4;
            break;
        default:
            break;
    }
    if (components == 0 || info.num_components != components) {
        ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    }
}

// libjpeg delivers CMYK for CMYK and YCCK files and cannot make gray or colour of them; the
// row converter does, so the grayscale setting does not reach libjpeg for them.
void Configure(jpeg_decompress_struct& info, const TJPEGDefaults& settings, bool buffered) {
    ApplyScale(info, settings.Scale);
    info.do_block_smoothing = settings.Smoothing ? TRUE : FALSE;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (settings.Grayscale && !cmyk) {
        info.out_color_space = JCS_GRAYSCALE;
    }
    if ((settings.PixelFormat == jf8Bit && !(cmyk && settings.Grayscale)) ||
        info.out_color_space == JCS_GRAYSCALE) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = kQuantizedColors;
    }
    if (settings.Performance == jpBestSpeed) {
        info.dct_method = JDCT_IFAST;
        info.two_pass_quantize = FALSE;
        info.dither_mode = JDITHER_ORDERED;
    }
    if (buffered) {
        info.buffered_image = TRUE;
        // The scans are quantized in one pass, the final pass as requested.
        info.enable_1pass_quant = info.quantize_colors;
        info.enable_2pass_quant = info.quantize_colors && info.two_pass_quantize;
    }
    jpeg_calc_output_dimensions(&info);
}

TRowLayout LayoutOf(const jpeg_decompress_struct& info, const TJPEGDefaults& settings) {
    if (info.quantize_colors || info.out_color_space == JCS_GRAYSCALE) {
        return TRowLayout::Indexed;
    }
    if (info.out_color_space == JCS_CMYK) {
        return settings.Grayscale ? TRowLayout::CMYKToGray : TRowLayout::CMYKToBGR;
    }
    return TRowLayout::RGB;
}

void ApplyPalette(const jpeg_decompress_struct& info, TBitmap& bitmap, TRowConverter& rows) {
    if (bitmap.PixelFormat() == pf8bit) {
        bitmap.SetPalette(
            rows.Palette(info.colormap, info.actual_number_of_colors, info.out_color_components));
    }
}

void ReadRows(Session& s, TBitmap& bitmap, TRowConverter& rows) {
    s.lastRow = 0;
    const int height = bitmap.Height();
    for (int row = 0; row < height; ++row) {
        uint8_t* target = bitmap.ScanLine(row);
        JSAMPROW line = rows.Destination(target);
        Run(s, [&] { jpeg_read_scanlines(&s.info, &line, 1); });
        rows.Finish(target);
    }
}

// One output pass of buffered-image mode, showing the scans that have come in.
void OutputPass(Session& s, TBitmap& bitmap, TRowConverter& rows) {
    Run(s, [&] {
        // A new colour map is chosen when the pass's quantization differs from the last one.
        s.info.colormap = nullptr;
        jpeg_start_output(&s.info, s.info.input_scan_number);
    });
    ApplyPalette(s.info, bitmap, rows);
    ReadRows(s, bitmap, rows);
    Run(s, [&] { jpeg_finish_output(&s.info); });
}

// Progressive display: every scan is shown with the fast settings and reported, then the
// final pass uses the requested ones. Past kMaxShownScans the rest of the file is read
// without showing, since each shown scan costs a pass over the whole picture.
void DecodeScans(Session& s, TBitmap& bitmap, TRowConverter& rows) {
    jpeg_decompress_struct& info = s.info;
    const J_DCT_METHOD dctMethod = info.dct_method;
    const boolean twoPassQuantize = info.two_pass_quantize;
    const J_DITHER_MODE ditherMode = info.dither_mode;
    for (int shown = 0; !jpeg_input_complete(&info) && shown < kMaxShownScans; ++shown) {
        info.dct_method = JDCT_IFAST;
        info.two_pass_quantize = FALSE;
        info.dither_mode = JDITHER_ORDERED;
        OutputPass(s, bitmap, rows);
        const size_t consumed = s.position - s.source.bytes_in_buffer;
        const auto percent = static_cast<uint8_t>(
            std::min<size_t>(100, s.data.empty() ? 100 : consumed * 100 / s.data.size()));
        TRect whole = Rect(0, 0, bitmap.Width(), bitmap.Height());
        (*s.progress)(psRunning, percent, true, whole);
    }
    Run(s, [&] {
        while (!jpeg_input_complete(&info) && jpeg_consume_input(&info) != JPEG_SUSPENDED) {
        }
    });
    info.dct_method = dctMethod;
    info.two_pass_quantize = twoPassQuantize;
    info.dither_mode = ditherMode;
    OutputPass(s, bitmap, rows);
}

}  // namespace

HeaderInfo ReadHeader(std::span<const uint8_t> data, TJPEGScale scale) {
    Session s;
    Prepare(s, data);
    Create(s);
    HeaderInfo header;
    Run(s, [&] {
        jpeg_read_header(&s.info, TRUE);
        RequireKnownLayout(s.info);
        header.Progressive = jpeg_has_multiple_scans(&s.info) != 0;
        if (scale != jsFullSize) {
            ApplyScale(s.info, scale);
            jpeg_calc_output_dimensions(&s.info);
        }
    });
    header.Grayscale = s.info.jpeg_color_space == JCS_GRAYSCALE;
    const bool full = scale == jsFullSize;
    header.Width = static_cast<int>(full ? s.info.image_width : s.info.output_width);
    header.Height = static_cast<int>(full ? s.info.image_height : s.info.output_height);
    return header;
}

void Decode(std::span<const uint8_t> data, const TJPEGDefaults& settings, TBitmap& bitmap,
            const ProgressFn& progress) {
    Session s;
    Prepare(s, data);
    s.progress = &progress;
    s.monitor.progress_monitor = ProgressMonitor;
    Create(s);
    jpeg_decompress_struct& info = s.info;
    bool buffered = false;
    Run(s, [&] {
        jpeg_read_header(&info, TRUE);
        RequireKnownLayout(info);
        info.progress = &s.monitor;
        buffered = settings.ProgressiveDisplay && jpeg_has_multiple_scans(&info);
        Configure(info, settings, buffered);
    });

    // The bitmap is sized, and its limit applied, before libjpeg allocates its own buffers.
    const TRowLayout layout = LayoutOf(info, settings);
    const bool indexed = layout == TRowLayout::Indexed || layout == TRowLayout::CMYKToGray;
    bitmap.SetPixelFormat(indexed ? pf8bit : pf24bit);
    bitmap.SetSize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    TRowConverter rows(layout, info.saw_Adobe_marker != FALSE, bitmap.Width());
    Run(s, [&] { jpeg_start_decompress(&info); });
    if (buffered) {
        DecodeScans(s, bitmap, rows);
    } else {
        ApplyPalette(info, bitmap, rows);
        ReadRows(s, bitmap, rows);
    }
    Run(s, [&] { jpeg_finish_decompress(&info); });
}

}  // namespace pogoda::jpeg
