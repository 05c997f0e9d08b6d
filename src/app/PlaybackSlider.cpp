/*
 * Paints a translucent band for the selection beneath the ordinary slider; SetSelection stores the
 * ends and schedules a repaint, and paintEvent turns them into pixels.
 */
#include "app/PlaybackSlider.h"

#include <QPainter>

#include <algorithm>
#include <QStyle>
#include <QStyleOptionSlider>

CPlaybackSlider::CPlaybackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
}

void CPlaybackSlider::SetSelection(int start, int end)
{
    if (start != selectionStart || end != selectionEnd) {
        selectionStart = start;
        selectionEnd = end;
        update();
    }
}

void CPlaybackSlider::paintEvent(QPaintEvent* event)
{
    // An empty or reversed selection, or a slider range of no width, gets no band.
    if (selectionEnd > selectionStart && maximum() > minimum()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const int span = groove.width() - handle.width();
        // The handle's centre travels the groove width less one handle. With groove left 0, width
        // 210, handle 10 and range 0 to 100, value 50 lands at 5 + 100 = 105.
        auto xOf = [&](int value) {
            const int clamped = std::clamp(value, minimum(), maximum());
            return groove.left() + handle.width() / 2 +
                   QStyle::sliderPositionFromValue(minimum(), maximum(), clamped, span);
        };
        QPainter painter(this);
        const QRect band(QPoint(xOf(selectionStart), groove.center().y() - 5),
                         QPoint(xOf(selectionEnd), groove.center().y() + 5));
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlpha(isEnabled() ? 110 : 50);
        painter.fillRect(band, colour);
    }
    // The band's painter has ended with its block, as the base class needs to open its own on this
    // widget.
    QSlider::paintEvent(event);
}
