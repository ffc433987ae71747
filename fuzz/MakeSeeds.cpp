// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seeds into the folder given: layouts (whose text
// the build then has q9layout print) and bitmaps of every form that the
// picture loader reads or refuses.

#include "fileservice/FileWrite.h"
#include "layout/LayoutFile.h"
#include "tests/support/BitmapFixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <string_view>

namespace {

// As every file of ours is written.
bool write(const QString &path, const QByteArray &bytes)
{
    return writeFile(QFile::encodeName(path).toStdString(),
                     std::string_view(bytes.constData(), std::size_t(bytes.size())))
        .ok();
}

// Asks code for each tile in turn and keeps only the low 8 bits of its answer, so a pattern that
// goes past 255 must wrap by itself, as t % 256 does below. The lambdas passed in capture nothing,
// which lets them convert to a plain function pointer.
QByteArray layout(int (*code)(int tile))
{
    QByteArray bytes(LayoutSize, '\0');
    for (int tile = 0; tile < LayoutSize; ++tile)
        bytes[tile] = char(code(tile));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The chain stops at the first write that fails. In the ramp a code is row plus column: tile
    // 65 gives 1 + 1 = 2, and the last tile, 4095, gives 63 + 63 = 126.
    bool ok =
        write(folder.filePath("layout/empty.bin"), layout([](int) { return 0; })) &&
        write(folder.filePath("layout/every.bin"), layout([](int t) { return t % 256; })) &&
        write(folder.filePath("layout/ramp.bin"), layout([](int t) { return t / 64 + t % 64; })) &&
        write(folder.filePath("layout/rings.bin"),
              layout([](int t) { return t % 3 == 0 ? 0x3A : 0x25; }));
    // A short and a long file.
    ok = ok && write(folder.filePath("layout/short.bin"), QByteArray(100, '\x27')) &&
         write(folder.filePath("layout/long.bin"), QByteArray(LayoutSize + 10, '\x01'));

    using namespace BitmapFixtures;
    int n = 0;
    // Names follow the order of the calls, so a form added in the middle renumbers those after it.
    // Once ok is false nothing more is written and n stands still.
    const auto bitmap = [&](const QByteArray &bytes) {
        ok = ok && write(folder.filePath(QStringLiteral("bitmap/form%1.bmp").arg(n++)), bytes);
    };
    for (int infoSize : {12, 40, 64, 108, 124, 56}) {
        for (int bits : {1, 4, 8, 16, 24, 32}) {
            Form form;
            form.infoSize = infoSize;
            form.bits = bits;
            bitmap(BitmapFixtures::bitmap(form));
            // A 12-byte header has no compression field, so that size gives only the six plain
            // forms; each other size gives twelve, 66 in all, form0 to form65.
            if (infoSize != 12 && (bits == 16 || bits == 32)) {
                form.compression = 3;
                bitmap(BitmapFixtures::bitmap(form));
            }
            if (infoSize != 12 && (bits == 4 || bits == 8)) {
                form.compression = bits == 8 ? 1 : 2;
                bitmap(BitmapFixtures::bitmap(form));
                // The compression set above still holds here: this is the same run-length form,
                // now with gaps.
                form.rleGaps = true;
                bitmap(BitmapFixtures::bitmap(form));
            }
        }
    }
    bitmap(shortHeader());
    for (quint32 infoSize : {0u, 16u, 52u, 56u})
        bitmap(oldLayoutInfoSize(infoSize));
    bitmap(offsetInTable(false));
    bitmap(offsetInTable(true));
    bitmap(runLengthEndingEarly());
    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: cannot write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
