// SPDX-License-Identifier: MIT
// The floor of the render benchmark: the same 4096 tiles composed with
// QPainter, as the editor's tile cells draw them, into a QImage saved as a PNG
// by Qt's own writer with its default settings. No checks: only the work.
//
//   q9render-floor LAYOUT PICTURES_DIR OUT.png

#include "layout/LayoutFile.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: q9render-floor LAYOUT PICTURES_DIR OUT.png\n");
        return 2;
    }
    LayoutBytes layout{};
    if (!readLayout(argv[1], layout).opened)
        return 2;
    Picture *pictures[LayoutGeometry::CodeCount] = {};
    buildTilePictures(QString::fromLocal8Bit(argv[2]) + u'/', pictures);

    QImage image(64 * 24, 64 * 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (int i = 0; i < LayoutSize; ++i) {
            if (const Picture *picture = pictures[layout[i]])
                painter.drawImage(QPoint(i % 64 * 24, i / 64 * 24), picture->image(),
                                  QRect(0, 0, 24, 24));
        }
    }
    return image.save(QString::fromLocal8Bit(argv[3]), "png") ? 0 : 1;
}
