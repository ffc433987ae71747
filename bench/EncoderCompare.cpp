// SPDX-License-Identifier: MIT
// The PNG encoders of the render benchmark side by side: the same layout,
// pictures and raster as q9layout render, written by our own encoder or by
// libspng, so that only the encoder differs. No checks: only the work.
//
//   q9render-encoder ENCODER SCALE THREADS LAYOUT PICTURES_DIR OUT.png
//
// ours: PngEncoder with render's levels (2 at scale 1, else 6) on THREADS
// threads at most (0: render's own choice, sized to the work). libspng works
// on one thread (THREADS is ignored), at zlib level 3: spng-none with no
// filtering, spng-up with every row an "up" row, which makes a repeated row
// all zeros, as ours does.

#include "LayoutFile.h"
#include "LayoutRaster.h"
#include "Picture.h"
#include "PngEncoder.h"
#include "TilePictureSet.h"

#include <QFile>
#include <QString>

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int writeSpng(const LayoutRaster &raster, int filters, std::FILE *out)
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
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, filters);
    int error = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                                  SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<unsigned char> row(std::size_t(raster.side()) * 3);
    for (int y = 0; y < raster.sourceRows() && !error; ++y) {
        raster.sourceRow(y, row.data());
        for (int copy = 0; copy < raster.scale(); ++copy) {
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: q9render-encoder ours|spng-none|spng-up SCALE THREADS LAYOUT "
                             "PICTURES_DIR OUT.png\n");
        return 2;
    }
    const std::string encoder = argv[1];
    if (encoder != "ours" && encoder != "spng-none" && encoder != "spng-up") {
        std::fprintf(stderr, "q9render-encoder: no encoder %s\n", argv[1]);
        return 2;
    }
    const int scale = std::atoi(argv[2]);
    const int threads = std::atoi(argv[3]);
    LayoutBytes layout{};
    if (!readLayout(argv[4], layout).opened)
        return 2;
    Picture *pictures[TilePictureSlots] = {};
    BuildTilePictures(QString::fromLocal8Bit(argv[5]) + u'/', pictures);
    const LayoutRaster raster(layout, pictures, scale, std::nullopt);

    if (encoder != "ours") {
        std::FILE *out = std::fopen(argv[6], "wb");
        if (!out)
            return 2;
        const int filters =
            encoder == "spng-up" ? int(SPNG_FILTER_CHOICE_UP) : int(SPNG_DISABLE_FILTERING);
        const int status = writeSpng(raster, filters, out);
        return std::fclose(out) == 0 ? status : 1;
    }
    PngEncoder ours(raster.side(), raster.sourceRows(), raster.scale());
    ours.setTransparentKey(raster.transparentKey());
    ours.setCompressionLevel(scale == 1 ? 2 : 6);
    ours.setThreadCount(threads);
    QFile file(QString::fromLocal8Bit(argv[6]));
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    return ours.write(&file, [&raster](int y, unsigned char *rgb) { raster.sourceRow(y, rgb); })
               ? 0
               : 1;
}
