// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

// An image held in memory, loaded from a file whose extension names its kind.
// Only what a tile can show is kept: its face (TileFace), the top-left
// 24 x 24 pixels, opaque.
class Picture
{
public:
    // Reads the whole file into a new image of the kind registered for the
    // file name's extension and keeps its top-left 24 x 24 pixels (all of a
    // smaller picture). Throws Exception when the file cannot be opened or is
    // no plain file, holds no valid image of that kind (checkBitmap), or has
    // more pixels than the reader takes; the picture then keeps what it had.
    // Pixels that the file leaves out on purpose (run-length data may skip
    // some) are colour 0 of the picture's colour table.
    void LoadFromFile(const QString &fileName);
    // The same, the file named by the bytes of its path, which need not be
    // text in any encoding.
    void loadFromPath(const QByteArray &path);

    bool isEmpty() const { return m_image.isNull(); }
    const QImage &image() const { return m_image; }

private:
    QImage m_image;
};
