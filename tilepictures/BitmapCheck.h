// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// The bitmap check: a mirror of the bitmap reader of one version of Qt
// (qbmphandler.cpp), which tells, before that reader runs, whether it would
// give every pixel of a file from the file itself. The reader of another
// version may read a file otherwise; tst_bitmapcheck fails on any other
// version, so that an upgrade of Qt has someone compare its reader with
// this mirror and bring the two in line.

// The version of Qt, as qVersion() names it, whose reader checkBitmap
// mirrors.
inline constexpr char BitmapCheckQtVersion[] = "6.4.2";

// Whether checkBitmap mirrors the reader of the Qt of that version.
bool bitmapCheckMirrors(const char *qtVersion);

// The most pixels that a picture may have: 8192 x 8192.
constexpr qint64 MaximumPictureSide = 8192;
constexpr qint64 MaximumPicturePixels = MaximumPictureSide * MaximumPictureSide;

enum class BitmapCheck { Whole, Invalid, TooLarge };

// Reads the bitmap that file holds from its start (random access) as Qt's
// reader reads it, and tells whether that reader would give every pixel of
// it from the file: a known header, every row there, run-length data up to
// its end. Whole gives the size and format of the image that the reader
// decodes; TooLarge, more than MaximumPicturePixels. The file is left where
// it was.
BitmapCheck checkBitmap(QIODevice &file, QSize *size, QImage::Format *format);
