// SPDX-License-Identifier: MIT
#include "TilePictureSet.h"

#include "Picture.h"
#include "TilePictureFiles.h"

#include <deque>
#include <iterator>

const char *const TilePictureFiles[TilePictureFileCount] = {Q9_TILE_PICTURE_FILES};

namespace {

// Too many names would not compile above, too few would leave null names.
constexpr const char *ListedFiles[] = {Q9_TILE_PICTURE_FILES};
static_assert(std::size(ListedFiles) == TilePictureFileCount,
              "the table loads 21 pictures: two shared ones and 19 of their own");

// Pictures are never released. They stay reachable from here so that leak
// checkers do not take them for lost memory.
Picture *newPicture()
{
    static auto *const pictures = new std::deque<Picture>;
    return &pictures->emplace_back();
}

} // namespace

void BuildTilePictures(const QString &appDir, Picture *(&tilePictures)[TilePictureSlots])
{
    Picture *const questionMark = newPicture();
    Picture *const block = newPicture();
    // appDir ends with a separator and every name begins with one, so the path
    // holds a doubled separator, which the file system reads as one.
    questionMark->LoadFromFile(appDir + QLatin1String(TilePictureFiles[0]));
    block->LoadFromFile(appDir + QLatin1String(TilePictureFiles[1]));

    for (int code = 37; code <= 255; ++code)
        tilePictures[code] = questionMark;
    for (int code = 1; code <= 36; ++code)
        tilePictures[code] = block;
    tilePictures[0] = nullptr;

    // The slots of the 19 pictures of their own, in the order of their files.
    static const int ownSlots[19] = {37, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                                     48, 58, 59, 60, 61, 62, 63, 64, 65};
    for (int slot : ownSlots)
        tilePictures[slot] = newPicture();
    for (int i = 0; i < 19; ++i)
        tilePictures[ownSlots[i]]->LoadFromFile(appDir + QLatin1String(TilePictureFiles[i + 2]));

    // The two other bumper codes show the very same picture as 0x25.
    tilePictures[51] = tilePictures[37];
    tilePictures[50] = tilePictures[37];
}
