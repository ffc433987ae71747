// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class Picture;

// Number of object codes, and so of slots in the picture table.
constexpr int TilePictureSlots = 256;

// The 21 picture files, in the order in which the table build reads them.
// Each name begins with a separator and is appended to the program's folder
// as it stands.
constexpr int TilePictureFileCount = 21;
extern const char *const TilePictureFiles[TilePictureFileCount];

// Fills the 256 slots, code to picture (slot 0 to none), from the bitmap files
// in appDir, which ends with a separator. Slots share 21 picture objects that
// belong to nobody and live until the process ends. Throws Exception at the
// first file that cannot be loaded; the files after it are not read.
void BuildTilePictures(const QString &appDir, Picture *(&tilePictures)[TilePictureSlots]);
