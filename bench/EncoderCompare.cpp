// The PNG encoders of the render benchmark side by side: the same layout,
// pictures and raster as q9layout render, written by our own encoder or by
// libspng, so that only the encoder differs. No checks: only the work.
//
//   q9render-encoder ours|spng SCALE THREADS LAYOUT PICTURES_DIR OUT.png
//
// ours: PngEncoder with render's levels (2 at scale 1, else 6) on THREADS
// threads (0: one per processor). spng: libspng on one thread, zlib level 3
// and a choice of the filters "none" and "up" per row, which keeps a repeated
// row to zeros as ours does (THREADS is ignored).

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
#include <vector>

namespace {

int writeSpng(const LayoutRaster &raster, std::FILE *out)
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
    const char *lv = std::getenv("SPNG_LEVEL");
    const char *fl = std::getenv("SPNG_FILTERS");
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, lv ? std::atoi(lv) : 3);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, fl ? std::atoi(fl) : SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_UP);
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
        std::fprintf(
            stderr,
            "usage: q9render-encoder ours|spng SCALE THREADS LAYOUT PICTURES_DIR OUT.png\n");
        return 2;
    }
    const bool spng = std::strcmp(argv[1], "spng") == 0;
    const int scale = std::atoi(argv[2]);
    const int threads = std::atoi(argv[3]);
    LayoutBytes layout{};
    if (!readLayout(argv[4], layout).opened)
        return 2;
    Picture *pictures[TilePictureSlots] = {};
    BuildTilePictures(QString::fromLocal8Bit(argv[5]) + u'/', pictures);
    const LayoutRaster raster(layout, pictures, scale, std::nullopt);

    if (spng) {
        std::FILE *out = std::fopen(argv[6], "wb");
        if (!out)
            return 2;
        const int status = writeSpng(raster, out);
        return std::fclose(out) == 0 ? status : 1;
    }
    PngEncoder encoder(raster.side(), raster.sourceRows(), raster.scale());
    encoder.setTransparentKey(raster.transparentKey());
    encoder.setCompressionLevel(scale == 1 ? 2 : 6);
    encoder.setThreadCount(threads);
    QFile file(QString::fromLocal8Bit(argv[6]));
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    return encoder.write(&file, [&raster](int y, unsigned char *rgb) { raster.sourceRow(y, rgb); })
               ? 0
               : 1;
}
