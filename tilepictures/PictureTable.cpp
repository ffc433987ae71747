// SPDX-License-Identifier: MIT
#include "tilepictures/PictureTable.h"

#include "tilepictures/Picture.h"

#include "catalogue/ObjectCodes.h"

#include <QFile>

#include <deque>

namespace {

// Pictures are never released. They stay reachable from here so that leak
// checkers do not take them for lost memory.
Picture *newPicture()
{
    static auto *const pictures = new std::deque<Picture>;
    return &pictures->emplace_back();
}

} // namespace

void buildTilePictures(const QString &appDir, Picture *(&tilePictures)[LayoutGeometry::CodeCount])
{
    buildTilePictures(QFile::encodeName(appDir), tilePictures);
}

void buildTilePictures(const QByteArray &appDir,
                       Picture *(&tilePictures)[LayoutGeometry::CodeCount])
{
    // Each file is read once, in the catalogue's order, and its picture goes
    // into the slots of all the codes that show it.
    for (int file = 0; file < ObjectCodes::PictureFileCount; ++file) {
        Picture *const picture = newPicture();
        const std::string_view name = ObjectCodes::PictureFiles[file].name;
        // appDir ends with a separator and a separator goes before every
        // name, so the path holds a doubled separator, which the file system
        // reads as one.
        picture->loadFromPath(appDir + '/' + QByteArray(name.data(), qsizetype(name.size())));
        for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
            if (ObjectCodes::PictureOfCode[code] == file)
                tilePictures[code] = picture;
        }
    }
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        if (ObjectCodes::PictureOfCode[code] == ObjectCodes::NoPicture)
            tilePictures[code] = nullptr;
    }
}
