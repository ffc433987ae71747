// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>

#include <functional>
#include <optional>

class QIODevice;

// Writes an 8-bit RGB PNG whose rows come in runs of alike rows, as a scaled
// picture's do. The later rows of a run go as "up" rows, all zeros, which
// cost zlib next to nothing, and bands of rows are compressed on several
// threads at once into one zlib stream. Qt's own PNG writer does neither
// (docs/benchmark.md has the figures).
class PngEncoder
{
public:
    // Writes row y (0 to sourceRows − 1) of width pixels, 3 bytes each; called
    // from several threads at once.
    using RowSource = std::function<void(int y, unsigned char *rgb)>;

    // An image of width × sourceRows · repeat pixels, each source row repeat
    // times.
    PngEncoder(int width, int sourceRows, int repeat);

    // Pixels of this colour are transparent (PNG's colour key); none by default.
    void setTransparentKey(std::optional<QRgb> key) { m_key = key; }
    // zlib's level, 1 (fastest) to 9 (smallest).
    void setCompressionLevel(int level) { m_level = level; }
    // At most this many threads; 0, the default, sizes them to the work: one
    // for each 1536 × 1536 pixels, at most one per processor.
    void setThreadCount(int threads) { m_threads = threads; }
    // Whether the first row of each run goes as an "up" row too, the
    // difference from the row above. By default it does where that row lies
    // beyond zlib's window, from scale 3 on for a layout, which makes the
    // file smaller.
    void setUpRows(bool up) { m_upRows = up; }
    bool upRows() const;

    // False when the device refuses to take the bytes or zlib fails.
    bool write(QIODevice *device, const RowSource &rows) const;

private:
    int m_width;
    int m_sourceRows;
    int m_repeat;
    int m_level = 2;
    int m_threads = 0;
    std::optional<bool> m_upRows;
    std::optional<QRgb> m_key;
};
