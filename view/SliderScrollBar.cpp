// SPDX-License-Identifier: MIT
#include "view/SliderScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

SliderScrollBar::SliderScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{}

void SliderScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderValueChange || m_paintedSlider.isNull() || !onlySliderShowsValue()) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The slider's edges reach a pixel beyond its rectangle; two logical
    // pixels of margin keep every device pixel that it touches at any scale.
    // One rectangle over both places, where they overlap, costs less than
    // the two ends of the move alone: a clip of several rectangles is slow.
    const QRect now = sliderRect();
    update(QRegion(m_paintedSlider.adjusted(-2, -2, 2, 2)) | now.adjusted(-2, -2, 2, 2));
}

void SliderScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    m_paintedSlider = sliderRect();
}

QRect SliderScrollBar::sliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

bool SliderScrollBar::onlySliderShowsValue() const
{
    QStyle *const current = style();
    return current->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 &&
           !current->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
}
