#include "TileCell.h"

#include "Picture.h"
#include "TileSurface.h"

#include <QPainter>

TileCell::~TileCell()
{
    setParent(nullptr);
}

void TileCell::setParent(TileSurface *parent)
{
    if (parent == m_parent)
        return;
    if (m_parent)
        m_parent->removeCell(this);
    m_parent = parent;
    if (m_parent)
        m_parent->addCell(this);
}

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
    if (m_parent)
        m_parent->cellMoved(this, old);
}

void TileCell::setPicture(const Picture *picture)
{
    m_picture = picture ? picture->image() : QImage();
    if (m_parent)
        m_parent->update(m_bounds);
}

void TileCell::paint(QPainter &painter) const
{
    if (m_picture.isNull())
        return;
    const QRect source(0, 0, qMin(m_picture.width(), m_bounds.width()),
                       qMin(m_picture.height(), m_bounds.height()));
    painter.drawImage(m_bounds.topLeft(), m_picture, source);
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
