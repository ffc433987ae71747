#pragma once

#include <QImage>
#include <QString>

// An image held in memory, loaded from a file whose extension names its kind.
class Picture
{
public:
    // Reads the whole file into a new image of the kind registered for the
    // file name's extension. Throws Exception when the file cannot be opened
    // or holds no valid image of that kind; the picture then keeps what it had.
    void LoadFromFile(const QString &fileName);

    bool isEmpty() const { return m_image.isNull(); }
    const QImage &image() const { return m_image; }

private:
    QImage m_image;
};
