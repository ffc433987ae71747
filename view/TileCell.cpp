// SPDX-License-Identifier: MIT
#include "view/TileCell.h"

#include "view/TileCellHost.h"
#include "view/TileGeometry.h"

#include "tilepictures/Picture.h"
#include "tilepictures/TileFace.h"

#include <QHash>
#include <QPainter>
#include <QtMath>

namespace {

// The scaled pictures, shared by the cells that show the same picture: a few
// dozen pictures at one or two scales.
struct ScaledKey
{
    qint64 image;
    QSize cut;
    qreal scaleX, scaleY;
    bool operator==(const ScaledKey &other) const
    {
        return image == other.image && cut == other.cut && scaleX == other.scaleX &&
               scaleY == other.scaleY;
    }
};

size_t qHash(const ScaledKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.image, key.cut.width(), key.cut.height(), key.scaleX, key.scaleY);
}

QImage scaledPicture(const QImage &picture, const QSize &cut, qreal scaleX, qreal scaleY)
{
    // Kept to the end of the process, like the pictures themselves.
    static auto *const cachePointer = new QHash<ScaledKey, QImage>;
    QHash<ScaledKey, QImage> &cache = *cachePointer;
    const ScaledKey key{picture.cacheKey(), cut, scaleX, scaleY};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // Pictures that are gone leave their entries behind; a picture set is
    // small, so only a long run of replaced pictures ever fills this.
    if (cache.size() > 1024)
        cache.clear();
    // Whole pixels, never blended, so the picture stays as crisp as at scale 1.
    const QSize size(qCeil(cut.width() * scaleX - 1e-7), qCeil(cut.height() * scaleY - 1e-7));
    const QImage scaled = picture.copy(QRect(QPoint(), cut))
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    cache.insert(key, scaled);
    return scaled;
}

} // namespace

void TileCell::setWidth(int width)
{
    setBounds(QRect(m_bounds.topLeft(), QSize(width, m_bounds.height())));
}

void TileCell::setHeight(int height)
{
    setBounds(QRect(m_bounds.topLeft(), QSize(m_bounds.width(), height)));
}

void TileCell::setLeft(int left)
{
    setBounds(m_bounds.translated(left - m_bounds.left(), 0));
}

void TileCell::setTop(int top)
{
    setBounds(m_bounds.translated(0, top - m_bounds.top()));
}

void TileCell::setBounds(const QRect &bounds)
{
    if (bounds == m_bounds)
        return;
    const QRect old = m_bounds;
    m_bounds = bounds;
    if (m_host)
        m_host->cellMoved(this, old);
}

void TileCell::setPicture(const Picture *picture)
{
    m_picture = picture ? picture->image() : QImage();
    m_devicePicture = QImage();
    if (m_host)
        m_host->cellChanged(this);
}

void TileCell::paint(QPainter &painter) const
{
    if (m_picture.isNull())
        return;
    const QRect source(QPoint(), TileFace::shownSize(m_picture.size(), m_bounds.size()));
    painter.drawImage(m_bounds.topLeft(), m_picture, source);
}

void TileCell::paintOnDevice(QPainter &painter, const QTransform &toDevice) const
{
    if (m_picture.isNull())
        return;
    const QSize cut = TileFace::shownSize(m_picture.size(), m_bounds.size());
    if (cut.isEmpty())
        return;
    if (m_deviceScaleX != toDevice.m11() || m_deviceScaleY != toDevice.m22() ||
        m_devicePicture.isNull()) {
        m_devicePicture = scaledPicture(m_picture, cut, toDevice.m11(), toDevice.m22());
        m_deviceScaleX = toDevice.m11();
        m_deviceScaleY = toDevice.m22();
    }
    // Where the view has scrolled by a fraction of a device pixel, the cell
    // owns one device pixel more or less than the scaled picture holds.
    const QRect target = TileGeometry::deviceRect(QRect(m_bounds.topLeft(), cut), toDevice);
    // The whole picture, as always at a whole scale, takes Qt's plain blit.
    if (target.size() == m_devicePicture.size())
        painter.drawImage(target.topLeft(), m_devicePicture);
    else
        painter.drawImage(target.topLeft(), m_devicePicture,
                          QRect(QPoint(), target.size()) & m_devicePicture.rect());
}

void TileCell::click()
{
    if (m_onClick)
        m_onClick(this);
}

void TileCell::mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         const QPoint &pos)
{
    if (m_onMouseMove)
        m_onMouseMove(this, buttons, modifiers, pos.x(), pos.y());
}
