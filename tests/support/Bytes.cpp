// SPDX-License-Identifier: MIT
#include "tests/support/Bytes.h"
#include "tests/support/SeededBytes.h"

#include "layout/Layout.h"

#include <algorithm>
#include <cstring>

namespace Fixtures {

QByteArray store()
{
    return bytesOf(Layout);
}

// Takes exactly LayoutSize bytes, since layoutBytes() asserts that size, and replaces the whole
// global store.
void setStore(const QByteArray &bytes)
{
    Layout = layoutBytes(bytes);
}

void clearStore()
{
    Layout.fill(0);
}

LayoutBytes layoutBytes(const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() == LayoutSize);
    LayoutBytes layout;
    std::memcpy(layout.data(), bytes.constData(), LayoutSize);
    return layout;
}

// The length is passed explicitly, so zero bytes do not end the copy; the result is independent of
// later changes to the source.
QByteArray bytesOf(const LayoutBytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), LayoutSize);
}

QByteArray seededBytes(quint32 seed, qsizetype size, quint8 low, quint8 high)
{
    // The array starts uninitialized, so the loop has to write each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(SeededBytes::at(seed, std::size_t(i), low, high));
    return bytes;
}

// Size comes first here but seed comes first in seededBytes(); both are integers, so swapped
// arguments would still compile.
QByteArray codes(qsizetype size, quint32 seed)
{
    return seededBytes(seed, size, 0x00, 0xFF);
}

const QStringList &pictureFiles()
{
    static const QStringList names = {
        "qmark.bmp",     "block.bmp",    "bumprlarge.bmp", "goal.bmp",       "1up.bmp",
        "up.bmp",        "down.bmp",     "rblock.bmp",     "roundblock.bmp", "glass.bmp",
        "glass2.bmp",    "glass3.bmp",   "glass4.bmp",     "ring.bmp",       "emerald1.bmp",
        "emerald2.bmp",  "emerald3.bmp", "emerald4.bmp",   "emerald5.bmp",   "emerald6.bmp",
        "ghostblock.bmp"};
    return names;
}

// An empty result means equal, so a test can compare it with an empty array and get the text as
// its failure message.
QByteArray difference(const QByteArray &actual, const QByteArray &expected)
{
    if (actual == expected)
        return {};
    const qsizetype common = std::min(actual.size(), expected.size());
    qsizetype at = 0;
    while (at < common && actual[at] == expected[at])
        ++at;
    QByteArray text = "sizes " + QByteArray::number(actual.size()) + " and " +
                      QByteArray::number(expected.size()) + " (actual, expected)";
    // When one array is the beginning of the other, no offset is named and the sizes alone tell
    // them apart. The quint8 casts keep a byte such as 0xFF from being printed as a negative
    // number where char is signed.
    if (at < common)
        text += ", first difference at offset " + QByteArray::number(at) + ": 0x" +
                QByteArray::number(quint8(actual[at]), 16) + " instead of 0x" +
                QByteArray::number(quint8(expected[at]), 16);
    return text;
}

} // namespace Fixtures
