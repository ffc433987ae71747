// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <Qt>
#include <functional>

class Picture;
class QPainter;
class QTransform;
class TileCellHost;

// A picture control without a window of its own: the surface it lies on draws
// it and hands it the pointer events over its bounds. Thousands of them cost
// no more than their data, where as many widgets would slow every event.
// The surface owns the cells on it and hears of their changes as their host.
class TileCell
{
public:
    using ClickHandler = std::function<void(TileCell *Sender)>;
    using MouseMoveHandler = std::function<void(TileCell *Sender, Qt::MouseButtons Buttons,
                                                Qt::KeyboardModifiers Shift, int X, int Y)>;

    TileCell() = default;
    TileCell(const TileCell &) = delete;
    TileCell &operator=(const TileCell &) = delete;

    // The host hears of every later change of the cell's bounds and picture;
    // it must outlive the cell, as the surface that owns the cell does.
    void setHost(TileCellHost *host) { m_host = host; }

    QRect bounds() const { return m_bounds; }
    void setWidth(int width);
    void setHeight(int height);
    void setLeft(int left);
    void setTop(int top);

    // A number that the cell carries for whoever handles its events; the tile
    // grid keeps the tile index here.
    qint16 HelpContext() const { return m_helpContext; }
    void setHelpContext(qint16 helpContext) { m_helpContext = helpContext; }

    // The cell takes its own copy of the picture (sharing its pixels); no
    // picture, or an empty one, leaves the cell showing the background.
    void setPicture(const Picture *picture);
    const QImage &picture() const { return m_picture; }

    void setOnClick(ClickHandler handler) { m_onClick = std::move(handler); }
    void setOnMouseMove(MouseMoveHandler handler) { m_onMouseMove = std::move(handler); }

    // Draws the picture at its own size from the cell's top-left corner, cut
    // off at the cell's edges.
    void paint(QPainter &painter) const;
    // The same under a scale: painter draws in device pixels, and toDevice
    // maps the surface's logical pixels onto them. The cell fills exactly the
    // device pixels that name it (TileGeometry::deviceRect), with its picture
    // scaled once for that scale, pixel by pixel, and kept.
    void paintOnDevice(QPainter &painter, const QTransform &toDevice) const;

    // Called by the surface for the pointer events over the cell.
    void click();
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &pos);

private:
    void setBounds(const QRect &bounds);

    TileCellHost *m_host = nullptr;
    QRect m_bounds{0, 0, 0, 0};
    qint16 m_helpContext = 0;
    QImage m_picture;
    // The picture at the scale it was last drawn at.
    mutable QImage m_devicePicture;
    mutable qreal m_deviceScaleX = 0, m_deviceScaleY = 0;
    ClickHandler m_onClick;
    MouseMoveHandler m_onMouseMove;
};
