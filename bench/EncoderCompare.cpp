// SPDX-License-Identifier: MIT
// The PNG encoders of the render benchmark side by side: the same layout,
// pictures and raster as q9layout render, written by our own encoder, by
// libspng or by libpng, so that only the encoder differs. No checks: only the
// work.
//
//   q9render-encoder ENCODER LEVEL FILTER THREADS SCALE LAYOUT PICTURES_DIR OUT.png
//
// ENCODER is ours, spng or libpng; LEVEL zlib's level, 1 to 9; FILTER the
// filter of each row: none, or up (the difference from the row above, which
// makes a repeated row all zeros). Every encoder gets zlib's window of 32 KiB,
// its memory level 8 and its default strategy. ours writes the later rows of
// a run as "up" rows whatever FILTER says, as render does, and compresses on
// THREADS threads at most (0: sized to the work, as render does); the
// libraries work on one thread and ignore it.

#include "layout/LayoutFile.h"
#include "render/LayoutRaster.h"
#include "render/PngEncoder.h"
#include "render/VectorState.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"

#include <QFile>
#include <QString>

#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Settings
{
    int level = 6;
    bool up = true;
};

int writeSpng(const LayoutRaster &raster, const Settings &settings, std::FILE *out)
{
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx)
        return 1;
    spng_set_png_file(ctx, out);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(raster.side());
    ihdr.height = std::uint32_t(raster.side());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    if (const std::optional<QRgb> key = raster.transparentKey()) {
        spng_trns trns{};
        trns.red = std::uint16_t(qRed(*key));
        trns.green = std::uint16_t(qGreen(*key));
        trns.blue = std::uint16_t(qBlue(*key));
        spng_set_trns(ctx, &trns);
    }
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, settings.level);
    spng_set_option(ctx, SPNG_IMG_WINDOW_BITS, 15);
    spng_set_option(ctx, SPNG_IMG_MEM_LEVEL, 8);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_DEFAULT_STRATEGY);
    spng_set_option(ctx, SPNG_FILTER_CHOICE,
                    settings.up ? int(SPNG_FILTER_CHOICE_UP) : int(SPNG_DISABLE_FILTERING));
    int error = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                                  SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<unsigned char> row(std::size_t(raster.side()) * 3);
    for (int y = 0; y < raster.sourceRows() && !error; ++y) {
        raster.sourceRow(y, row.data());
        for (int copy = 0; copy < raster.scale(); ++copy) {
            // As ours does before zlib works: see VectorState.h.
            clearUpperVectorState();
            error = spng_encode_row(ctx, row.data(), row.size());
            // The last row ends the image with SPNG_EOI.
            if (error == SPNG_EOI && y + 1 == raster.sourceRows() && copy + 1 == raster.scale())
                error = 0;
            if (error)
                break;
        }
    }
    spng_ctx_free(ctx);
    if (error)
        std::fprintf(stderr, "libspng: %s\n", spng_strerror(error));
    return error ? 1 : 0;
}

int writeLibpng(const LayoutRaster &raster, const Settings &settings, std::FILE *out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    std::vector<unsigned char> row(std::size_t(raster.side()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(raster.side()), png_uint_32(raster.side()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (const std::optional<QRgb> key = raster.transparentKey()) {
        png_color_16 trns{};
        trns.red = png_uint_16(qRed(*key));
        trns.green = png_uint_16(qGreen(*key));
        trns.blue = png_uint_16(qBlue(*key));
        png_set_tRNS(png, info, nullptr, 0, &trns);
    }
    png_set_compression_level(png, settings.level);
    png_set_compression_window_bits(png, 15);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.up ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < raster.sourceRows(); ++y) {
        raster.sourceRow(y, row.data());
        for (int copy = 0; copy < raster.scale(); ++copy) {
            clearUpperVectorState();
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string encoder = argc == 9 ? argv[1] : "";
    const std::string filter = argc == 9 ? argv[3] : "";
    if ((encoder != "ours" && encoder != "spng" && encoder != "libpng") ||
        (filter != "none" && filter != "up")) {
        std::fprintf(stderr, "usage: q9render-encoder ours|spng|libpng LEVEL none|up THREADS "
                             "SCALE LAYOUT PICTURES_DIR OUT.png\n");
        return 2;
    }
    Settings settings;
    settings.level = std::atoi(argv[2]);
    settings.up = filter == "up";
    const int threads = std::atoi(argv[4]);
    const int scale = std::atoi(argv[5]);
    LayoutBytes layout{};
    if (!readLayout(argv[6], layout).opened)
        return 2;
    Picture *pictures[LayoutGeometry::CodeCount] = {};
    buildTilePictures(QString::fromLocal8Bit(argv[7]) + u'/', pictures);
    const LayoutRaster raster(layout, pictures, scale, std::nullopt);

    if (encoder != "ours") {
        std::FILE *out = std::fopen(argv[8], "wb");
        if (!out)
            return 2;
        const int status = encoder == "spng" ? writeSpng(raster, settings, out)
                                             : writeLibpng(raster, settings, out);
        return std::fclose(out) == 0 ? status : 1;
    }
    PngEncoder ours(raster.side(), raster.sourceRows(), raster.scale());
    ours.setTransparentKey(raster.transparentKey());
    ours.setCompressionLevel(settings.level);
    ours.setUpRows(settings.up);
    ours.setThreadCount(threads);
    QFile file(QString::fromLocal8Bit(argv[8]));
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    return ours.write(&file, [&raster](int y, unsigned char *rgb) { raster.sourceRow(y, rgb); })
               ? 0
               : 1;
}
