// SPDX-License-Identifier: MIT
#pragma once

// Layouts as bytes: the layout store and back, seeded bytes, the pictures'
// names, and where two byte strings part.

#include "layout/LayoutFile.h"

#include <QByteArray>
#include <QStringList>

namespace Fixtures {

// The layout store as bytes, and back; clearStore() leaves every code 0, as
// in a program just started.
QByteArray store();
void setStore(const QByteArray &bytes);
void clearStore();
// A layout's bytes (exactly LayoutSize of them) as the file functions take
// them, and back.
LayoutBytes layoutBytes(const QByteArray &bytes);
QByteArray bytesOf(const LayoutBytes &bytes);

// size bytes of seed's sequence (SeededBytes.h), each in low to high. By
// default never 0, so that a byte left 0 shows.
QByteArray seededBytes(quint32 seed, qsizetype size, quint8 low = 1, quint8 high = 255);
// The bytes of a layout file as a user's may hold them: every code, 0 too.
QByteArray codes(qsizetype size, quint32 seed);

// The tile pictures in the order the program loads them, spelled out rather
// than taken from the program, so that a renamed or reordered file shows.
const QStringList &pictureFiles();

// Where two byte strings part, for a failure message; empty when equal.
QByteArray difference(const QByteArray &actual, const QByteArray &expected);

} // namespace Fixtures
