#!/bin/sh
# Writes the JPEG fixtures of the graphics tests into this folder. Every picture is 32 x 32
# pixels of four flat 16 x 16 quadrants, so that the colours survive compression:
#   top left (220,30,30)   top right (30,200,60)   bottom left (40,60,210)   bottom right (64,64,64)
# CMYK values are the plain ones: K = 255 - max(R,G,B), then each of C, M, Y from R, G, B.
# ImageMagick writes the Adobe CMYK files the way most writers do; the layouts it cannot
# write come from a small libjpeg program. Needs ImageMagick, a C compiler and libjpeg.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 16x16 xc:'rgb(220,30,30)' xc:'rgb(30,200,60)' +append \
  \( -size 16x16 xc:'rgb(40,60,210)' xc:'rgb(64,64,64)' +append \) -append "$work/quadrants.png"
common="-strip -quality 95 -sampling-factor 1x1"
convert "$work/quadrants.png" $common -colorspace CMYK "$here/cmyk_adobe_inverted.jpg"
convert "$work/quadrants.png" $common -colorspace CMYK -interlace JPEG \
  "$here/cmyk_adobe_inverted_progressive.jpg"
convert "$work/quadrants.png" $common -interlace JPEG "$here/rgb_progressive.jpg"

cat > "$work/write.c" <<'SOURCE'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>

static const int kRgb[4][3] = {{220, 30, 30}, {30, 200, 60}, {40, 60, 210}, {64, 64, 64}};

/* Sample c of pixel (x, y) in the layout named by kind. */
static int Sample(const char* kind, int x, int y, int c) {
    const int* rgb = kRgb[(y >= 16) * 2 + (x >= 16)];
    int max = rgb[0] > rgb[1] ? rgb[0] : rgb[1];
    if (rgb[2] > max) max = rgb[2];
    const int k = 255 - max;
    const int cmyk = c == 3 ? k : (max - rgb[c]) * 255 / max;
    if (strcmp(kind, "cmyk") == 0) return cmyk;
    if (strcmp(kind, "ycck") == 0) return 255 - cmyk; /* Adobe stores CMYK inverted */
    return (x * 8 + y * 4 + c * 50) & 0xFF;            /* unknown layouts: any ramp */
}

int main(int argc, char** argv) {
    /* write OUTPUT KIND COMPONENTS: KIND is cmyk (no Adobe marker), ycck or unknown */
    if (argc != 4) return 2;
    const char* kind = argv[2];
    const int components = atoi(argv[3]);
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    FILE* out = fopen(argv[1], "wb");
    if (!out) return 1;
    jpeg_stdio_dest(&info, out);
    info.image_width = 32;
    info.image_height = 32;
    info.input_components = components;
    info.in_color_space = strcmp(kind, "unknown") == 0 ? JCS_UNKNOWN : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (strcmp(kind, "ycck") == 0) jpeg_set_colorspace(&info, JCS_YCCK);
    if (strcmp(kind, "cmyk") == 0) info.write_Adobe_marker = FALSE;
    /* A scan holds at most four components: the fifth gets a scan of its own. */
    jpeg_scan_info scans[2] = {{4, {0, 1, 2, 3}, 0, 63, 0, 0}, {1, {4}, 0, 63, 0, 0}};
    if (components == 5) {
        info.scan_info = scans;
        info.num_scans = 2;
    }
    jpeg_start_compress(&info, TRUE);
    JSAMPLE row[32 * 10];
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < components; ++c) row[x * components + c] = (JSAMPLE)Sample(kind, x, y, c);
        JSAMPROW line = row;
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return fclose(out) == 0 ? 0 : 1;
}
SOURCE
cc -O1 -o "$work/write" "$work/write.c" -ljpeg
"$work/write" "$here/ycck_adobe_inverted.jpg" ycck 4
"$work/write" "$here/cmyk_plain_no_adobe_marker.jpg" cmyk 4
"$work/write" "$here/two_components.jpg" unknown 2
"$work/write" "$here/five_components.jpg" unknown 5
