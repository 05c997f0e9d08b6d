#include "app/PlaybackSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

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

void CPlaybackSlider::SetMarks(std::vector<int> values)
{
    if (values != marks) {
        marks = std::move(values);
        update();
    }
}

QRect CPlaybackSlider::Groove() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

int CPlaybackSlider::XOf(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    const int clamped = std::clamp(value, minimum(), maximum());
    return groove.left() + handle.width() / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), clamped, span);
}

std::vector<int> CPlaybackSlider::MarkColumns() const
{
    std::vector<int> columns;
    if (maximum() <= minimum()) {
        return columns;
    }
    columns.reserve(std::min<std::size_t>(marks.size(), static_cast<std::size_t>(width())));
    for (int value : marks) {
        if (value >= minimum() && value <= maximum()) {
            columns.push_back(XOf(value));
        }
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

void CPlaybackSlider::PaintSelection(QPainter& painter) const
{
    const QRect groove = Groove();
    const QRect band(QPoint(XOf(selectionStart), groove.center().y() - 5),
                     QPoint(XOf(selectionEnd), groove.center().y() + 5));
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(isEnabled() ? 110 : 50);
    painter.fillRect(band, colour);
}

// Short strokes across the bottom of the groove, under the handle's middle.
void CPlaybackSlider::PaintMarks(QPainter& painter) const
{
    const QRect groove = Groove();
    QColor colour(220, 90, 0);
    colour.setAlpha(isEnabled() ? 255 : 110);
    painter.setPen(QPen(colour, 1));
    const int bottom = std::min(height() - 1, groove.center().y() + 8);
    for (int x : MarkColumns()) {
        painter.drawLine(x, bottom - 4, x, bottom);
    }
}

void CPlaybackSlider::paintEvent(QPaintEvent* event)
{
    const bool withSelection = selectionEnd > selectionStart && maximum() > minimum();
    if (withSelection) {
        QPainter painter(this);
        PaintSelection(painter);
    }
    QSlider::paintEvent(event);
    if (!marks.empty()) {
        QPainter painter(this);
        PaintMarks(painter);
    }
}
