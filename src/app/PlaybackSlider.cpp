/*
 * Draws a slider with two extra layers: a translucent band for the selected range and short
 * strokes for the marks. The setters store new values and ask for a repaint only when something
 * changed. Painting turns slider values into pixels through one shared geometry, so band, strokes
 * and handle line up. The pixel columns of the marks are cached between paints.
 */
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
    // An equal list keeps the revision, and with it the cached columns.
    if (values != marks) {
        marks = std::move(values);
        ++marksRevision;
        update();
    }
}

CPlaybackSlider::Track CPlaybackSlider::TrackGeometry() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's middle can't reach the groove's ends, so half a handle is left off each side: a
    // groove 200 wide from 0 with a handle of 20 gives left 10 and span 180.
    return {groove, groove.left() + handle.width() / 2, groove.width() - handle.width()};
}

int CPlaybackSlider::XOf(const Track& track, int value) const
{
    const int clamped = std::clamp(value, minimum(), maximum());
    return track.left + QStyle::sliderPositionFromValue(minimum(), maximum(), clamped, track.span);
}

std::vector<int> CPlaybackSlider::MarkColumns() const
{
    if (maximum() <= minimum()) {
        return {};
    }
    // Worked out again only when the marks, the range or the size changed: a frame of
    // playback moves the handle and nothing else.
    const ColumnsKey key{minimum(), maximum(), size(), marksRevision};
    // The key starts with revision ~0 while marksRevision starts at 0, so the first call doesn't
    // match and computes the columns.
    if (key == columnsKey) {
        return columns;
    }
    const Track track = TrackGeometry();
    // One flag per pixel merges marks that share a column and yields them sorted without a sort.
    // With range 0 to 1000 over a span of 200, about five rows fall on each pixel.
    std::vector<char> used(static_cast<std::size_t>(std::max(width(), 1)), 0);
    for (int value : marks) {
        if (value >= minimum() && value <= maximum()) {
            const int x = XOf(track, value);
            if (x >= 0 && x < static_cast<int>(used.size())) {
                used[static_cast<std::size_t>(x)] = 1;
            }
        }
    }
    columns.clear();
    for (std::size_t x = 0; x < used.size(); ++x) {
        if (used[x] != 0) {
            columns.push_back(static_cast<int>(x));
        }
    }
    columnsKey = key;
    return columns;
}

void CPlaybackSlider::PaintSelection(QPainter& painter) const
{
    const Track track = TrackGeometry();
    const int middle = track.groove.center().y();
    const QRect band(QPoint(XOf(track, selectionStart), middle - 5), QPoint(XOf(track, selectionEnd), middle + 5));
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(isEnabled() ? 110 : 50);
    painter.fillRect(band, colour);
}

// Short strokes across the bottom of the groove, under the handle's middle.
void CPlaybackSlider::PaintMarks(QPainter& painter) const
{
    const QRect groove = TrackGeometry().groove;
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
    // The band goes under the groove and handle, the marks over them. Each painter is scoped to
    // end before the next one opens, since a widget takes one active painter at a time.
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
