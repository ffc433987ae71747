// SPDX-License-Identifier: MIT
#pragma once

#include "catalogue/LayoutGeometry.h"

#include <QByteArray>
#include <QString>

class Picture;

// Fills the 256 slots, code to picture (slot 0 to none), from the bitmap files
// in appDir, which ends with a separator, as the catalogue pairs codes and
// files. Slots share one picture object per file; the objects belong to
// nobody and live until the process ends. Throws Exception at the first file
// that cannot be loaded; the files after it are not read.
void buildTilePictures(const QString &appDir, Picture *(&tilePictures)[LayoutGeometry::CodeCount]);
// The same, the folder named by its bytes as the file system has them, which
// need not be text in any encoding.
void buildTilePictures(const QByteArray &appDir,
                       Picture *(&tilePictures)[LayoutGeometry::CodeCount]);
