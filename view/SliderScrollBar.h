// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that, when only its value changes, repaints no more than the
// places of the slider before and after the change. Qt's own scroll bar
// repaints all of itself on every step, though in the Fusion style nothing
// but the slider moves: its groove, its pages and its arrows look the same
// at every value. Other styles may show the value elsewhere (arrows greyed
// at the ends, pages drawn by their length), so under them, and whenever
// anything but the value changes, the whole bar is repainted as before.
class SliderScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit SliderScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect sliderRect() const;
    // Whether the style draws the value with the slider alone.
    bool onlySliderShowsValue() const;

    // Where the slider was last painted; null while nothing is painted.
    QRect m_paintedSlider;
};
