// SPDX-License-Identifier: MIT
#include "render/PngEncoder.h"

#include "render/VectorState.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The pixels that are worth a thread of their own: a layout at scale 1.
constexpr qint64 PixelsPerThread = 1536 * 1536;

// One band of rows compressed on its own: a piece of raw deflate data that
// ends on a byte boundary, and the Adler-32 of what went in.
struct Band
{
    int first = 0;
    int end = 0;
    QByteArray deflated;
    uLong adler = 0;
    uLong inputBytes = 0;
    bool ok = false;
};

void appendBig32(QByteArray &bytes, quint32 value)
{
    const quint32 big = qToBigEndian(value);
    bytes.append(reinterpret_cast<const char *>(&big), 4);
}

bool writeChunk(QIODevice *device, const char type[4], const char *data, qint64 size)
{
    QByteArray head;
    appendBig32(head, quint32(size));
    head.append(type, 4);
    clearUpperVectorState();
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    // zlib counts lengths in uInt: feed a large chunk in pieces.
    for (qint64 done = 0; done < size;) {
        const uInt piece = uInt(std::min<qint64>(size - done, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data + done), piece);
        done += piece;
    }
    QByteArray tail;
    appendBig32(tail, quint32(crc));
    return device->write(head) == head.size() && (size == 0 || device->write(data, size) == size) &&
           device->write(tail) == tail.size();
}

// out = a − b, byte by byte: an "up" row. In blocks of a fixed length, which
// the compiler makes vector instructions of at its usual optimisation.
void subtractRow(const unsigned char *__restrict a, const unsigned char *__restrict b,
                 unsigned char *__restrict out, std::size_t bytes)
{
    constexpr std::size_t Block = 16;
    std::size_t i = 0;
    for (; i + Block <= bytes; i += Block)
        for (std::size_t k = 0; k < Block; ++k)
            out[i + k] = static_cast<unsigned char>(a[i + k] - b[i + k]);
    for (; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(a[i] - b[i]);
}

// The first band begins with the zlib header, the two bytes that say "deflate,
// 32 KiB window, no dictionary"; the last one ends in Z_FINISH's final block.
void deflateBand(Band &band, bool first, bool last, int width, int repeat, int level, bool up,
                 const PngEncoder::RowSource &rows)
{
    z_stream stream{};
    // Raw deflate: the zlib header and trailer are written once for all bands.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const std::size_t rowBytes = 1 + std::size_t(width) * 3;
    std::vector<unsigned char> row(rowBytes);
    // The later rows of a run are "up" rows: filter byte 2, differences all 0.
    std::vector<unsigned char> sameAsAbove(rowBytes, 0);
    sameAsAbove[0] = 2;
    band.adler = adler32(0, nullptr, 0);
    const uLong inputBytes = uLong(rowBytes) * uLong(band.end - band.first) * uLong(repeat);
    band.deflated.resize(qsizetype(inputBytes / 16) + 64 * 1024);
    qsizetype used = 0;
    if (first) {
        band.deflated[0] = char(0x78);
        band.deflated[1] = char(0x01);
        used = 2;
    }

    bool ok = true;
    auto feed = [&](const unsigned char *data, int flush) {
        // The rows' source ran since zlib last did, and may have left the
        // vector state that slows zlib down.
        clearUpperVectorState();
        band.adler = adler32(band.adler, data, uInt(rowBytes));
        band.inputBytes += uLong(rowBytes);
        stream.next_in = const_cast<Bytef *>(data);
        stream.avail_in = uInt(rowBytes);
        do {
            if (band.deflated.size() - used < 64 * 1024)
                band.deflated.resize(band.deflated.size() * 2 + 64 * 1024);
            stream.next_out = reinterpret_cast<Bytef *>(band.deflated.data() + used);
            stream.avail_out = uInt(band.deflated.size() - used);
            clearUpperVectorState();
            const int result = deflate(&stream, flush);
            used = band.deflated.size() - stream.avail_out;
            if (result == Z_STREAM_ERROR) {
                ok = false;
                return;
            }
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    };

    // With up, the source row before, to take the differences from.
    std::vector<unsigned char> above(up ? rowBytes : 0), difference(up ? rowBytes : 0);
    if (up && band.first > 0)
        rows(band.first - 1, above.data() + 1);
    for (int y = band.first; y < band.end && ok; ++y) {
        row[0] = 0;
        rows(y, row.data() + 1);
        const unsigned char *head = row.data();
        if (up && y > 0) {
            difference[0] = 2;
            subtractRow(row.data() + 1, above.data() + 1, difference.data() + 1, rowBytes - 1);
            head = difference.data();
        }
        // The next row's differences are taken from this one. head stays
        // valid: swap exchanges the buffers, not their bytes.
        if (up)
            row.swap(above);
        const bool lastRow = y + 1 == band.end;
        feed(head, lastRow && repeat == 1 ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
        for (int copy = 1; copy < repeat && ok; ++copy) {
            const bool end = lastRow && copy + 1 == repeat;
            feed(sameAsAbove.data(), end ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
        }
    }
    deflateEnd(&stream);
    band.deflated.resize(used);
    band.ok = ok;
}

} // namespace

PngEncoder::PngEncoder(int width, int sourceRows, int repeat)
    : m_width(width), m_sourceRows(sourceRows), m_repeat(repeat)
{}

bool PngEncoder::upRows() const
{
    if (m_upRows)
        return *m_upRows;
    // While the row above lies within zlib's window, zlib finds it unfiltered
    // by itself, and whether "up" rows make the file smaller depends on the
    // layout: a little smaller on some, a little larger on others. Beyond the
    // window only an "up" row can draw on the row above, and the file comes
    // out clearly smaller at the same speed (docs/benchmark.md).
    constexpr qint64 Window = 32 * 1024;
    const qint64 rowBytes = 1 + qint64(m_width) * 3;
    return m_repeat * rowBytes > Window;
}

bool PngEncoder::write(QIODevice *device, const RowSource &rows) const
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (device->write(signature, 8) != 8)
        return false;

    QByteArray header;
    appendBig32(header, quint32(m_width));
    appendBig32(header, quint32(m_sourceRows * m_repeat));
    header.append(char(8));    // bits per sample
    header.append(char(2));    // colour type: RGB
    header.append(3, char(0)); // deflate, adaptive filtering, no interlace
    if (!writeChunk(device, "IHDR", header.constData(), header.size()))
        return false;
    if (m_key) {
        QByteArray key;
        for (int sample : {qRed(*m_key), qGreen(*m_key), qBlue(*m_key)}) {
            key.append(char(0));
            key.append(char(sample));
        }
        if (!writeChunk(device, "tRNS", key.constData(), key.size()))
            return false;
    }

    // Sized to the work by default: a thread for each 1536 × 1536 pixels,
    // about 10 ms of zlib's time, so that a picture at scale 1 takes one
    // thread and a batch of them run side by side starts no threads that
    // would only cost the system their start and their waits. Bands of at
    // least 32 source rows, so that each gives zlib enough to find the
    // repeats across a band and the restart costs little.
    const qint64 pixels = qint64(m_width) * m_sourceRows * m_repeat;
    const int processors = std::max(1, int(std::thread::hardware_concurrency()));
    int threads =
        m_threads > 0
            ? m_threads
            : int(std::min<qint64>(processors, std::max<qint64>(1, pixels / PixelsPerThread)));
    threads = std::clamp(std::min(threads, m_sourceRows / 32), 1, 64);
    std::vector<Band> bands(threads);
    for (int i = 0; i < threads; ++i) {
        bands[i].first = int(qint64(m_sourceRows) * i / threads);
        bands[i].end = int(qint64(m_sourceRows) * (i + 1) / threads);
    }
    auto compress = [&](int i) {
        deflateBand(bands[i], i == 0, i + 1 == threads, m_width, m_repeat, m_level, upRows(), rows);
    };
    // A band whose thread the system refuses is compressed here, after the
    // first one: slower, but the same file.
    std::vector<std::thread> workers;
    std::vector<int> refused;
    for (int i = 1; i < threads; ++i) {
        try {
            workers.emplace_back(compress, i);
        } catch (const std::system_error &) {
            refused.push_back(i);
        }
    }
    compress(0);
    for (int i : refused)
        compress(i);
    for (std::thread &worker : workers)
        worker.join();

    // The zlib stream is the bands one after the other, then the Adler-32 of
    // all the rows; each band goes into an IDAT chunk of its own.
    uLong adler = adler32(0, nullptr, 0);
    for (const Band &band : bands) {
        if (!band.ok)
            return false;
        adler = adler32_combine(adler, band.adler, z_off_t(band.inputBytes));
    }
    appendBig32(bands.back().deflated, quint32(adler));
    for (const Band &band : bands) {
        if (!writeChunk(device, "IDAT", band.deflated.constData(), band.deflated.size()))
            return false;
    }
    return writeChunk(device, "IEND", nullptr, 0);
}
