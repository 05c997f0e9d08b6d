/*
 * Draws a plot of curves over time into a QPainter: grid, ticks, curves, event marks, time cursor,
 * legend and frame. Extents are folded from the samples first and merged into a range; DrawPlot
 * then builds one Mapping from that range and the plot area, and the drawing steps share it.
 * Samples are read from a PlotSource in blocks, so a long curve is not copied whole just to be
 * scanned. A sample with a time or value that is not finite breaks the curve there and counts for
 * no extent.
 */
#include "views/PlotDrawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace kinovo {
namespace {

// The value labels end 7 pixels left of the plot area, which leaves them 65 pixels.
constexpr int kLeftMargin = 72;
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 12;
// Holds the tick labels and the caption below them: 6 pixels and two text lines, which fit while a
// line is at most 18 pixels high.
constexpr int kBottomMargin = 42;
// Samples per read. The two buffers of doubles take 64 KB of stack.
constexpr std::size_t kBlock = 4096;
// Pixel coordinates far outside the window are clamped, so that QPainter never sees
// numbers it cannot hold.
constexpr double kFarAway = 1e6;

double Clamp(double pixel)
{
    return std::clamp(pixel, -kFarAway, kFarAway);
}

// Maps values to pixels of the plot area.
struct Mapping {
    // The range must have a span above zero in both directions, as it is divided by here. QRect's
    // bottom() is the last row inside, so one is added to get the lower edge. An area with left 72
    // and width 500 over times 0 to 10 has 50 pixels per unit, and time 2 lands on 172.
    Mapping(const QRect& area, const PlotRange& range)
        : left(area.left()), bottom(area.bottom() + 1.0),
          xScale(area.width() / (range.t1 - range.t0)), yScale(area.height() / (range.y1 - range.y0)),
          t0(range.t0), y0(range.y0)
    {
    }
    double X(double t) const { return Clamp(left + (t - t0) * xScale); }
    double Y(double v) const { return Clamp(bottom - (v - y0) * yScale); }
    double left, bottom, xScale, yScale, t0, y0;
};

// Ticks are found by adding up steps, so zero can come out as something like 2.8e-17 with a step
// of 0.1; that is below 1e-10 and is printed as 0.
QString TickText(double value, double step)
{
    // A tick that should be zero but carries rounding noise.
    if (std::fabs(value) < step * 1e-9) {
        value = 0.0;
    }
    return QString::number(value, 'g', 7);
}

void DrawGridAndTicks(QPainter& painter, const QRect& area, const PlotRange& range, const Mapping& map)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const QPen gridPen(QColor(225, 225, 225), 0);
    const QPen textPen(Qt::black, 0);
    // Aims at a tick per 90 pixels of width and per 50 of height, and asks for at least two. An
    // area 500 wide asks for 5, so a span of 10 gets steps of 2.
    const double tStep = TickStep(range.t1 - range.t0, std::max(2, area.width() / 90));
    const double yStep = TickStep(range.y1 - range.y0, std::max(2, area.height() / 50));
    // Starts at the first multiple of the step inside the range: 0.5 to 10.5 with step 2 gives 2,
    // 4, 6, 8, 10. The small allowance at the end keeps a last tick that rounding has pushed just
    // past the range.
    for (double t = std::ceil(range.t0 / tStep) * tStep; t <= range.t1 + tStep * 1e-9; t += tStep) {
        const int x = static_cast<int>(std::lround(map.X(t)));
        painter.setPen(gridPen);
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(textPen);
        painter.drawLine(x, area.bottom() + 1, x, area.bottom() + 4);
        const QString text = TickText(t, tStep);
        painter.drawText(x - metrics.horizontalAdvance(text) / 2, area.bottom() + 6 + metrics.ascent(), text);
    }
    for (double v = std::ceil(range.y0 / yStep) * yStep; v <= range.y1 + yStep * 1e-9; v += yStep) {
        const int y = static_cast<int>(std::lround(map.Y(v)));
        painter.setPen(gridPen);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(textPen);
        painter.drawLine(area.left() - 4, y, area.left() - 1, y);
        const QString text = TickText(v, yStep);
        painter.drawText(area.left() - 7 - metrics.horizontalAdvance(text), y - metrics.height() / 2 + metrics.ascent(),
                         text);
    }
    painter.setPen(textPen);
    const QString caption = "time";
    painter.drawText(area.center().x() - metrics.horizontalAdvance(caption) / 2,
                     area.bottom() + 6 + metrics.height() + metrics.ascent(), caption);
}

// Every segment of the curve, in runs of finite samples.
// Calls visit(t, v) for every sample of `source` in order, until it returns false.
template <typename Visit>
void ForEachSample(const PlotSource& source, Visit visit)
{
    std::array<double, kBlock> times{}, values{};
    const std::size_t count = source.Count();
    for (std::size_t first = 0; first < count; first += kBlock) {
        // The last block is shorter: 10000 samples are read as 4096, 4096 and 1808.
        const std::size_t n = std::min(kBlock, count - first);
        source.Read(first, n, times.data(), values.data());
        for (std::size_t i = 0; i < n; ++i) {
            if (!visit(times[i], values[i])) {
                return;
            }
        }
    }
}

// Draws the samples one by one, as a polyline per run of finite samples. The run is kept across
// block borders, so the line has no gap there.
void DrawFull(QPainter& painter, const PlotSource& source, const Mapping& map)
{
    std::vector<QPointF> run;
    auto flush = [&] {
        if (run.size() >= 2) {
            painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        } else if (run.size() == 1) {
            // A sample between two gaps has no segment and would vanish without its point.
            painter.drawPoint(run.front());
        }
        run.clear();
    };
    ForEachSample(source, [&](double t, double v) {
        if (!std::isfinite(t) || !std::isfinite(v)) {
            flush();
        } else {
            run.emplace_back(map.X(t), map.Y(v));
        }
        return true;
    });
    // No gap follows the last run, so it is still waiting to be drawn.
    flush();
}

// One pixel column's worth of samples: its first and last sample and the highest and
// lowest one, each with its position in the curve.
struct Column {
    long long index = 0;
    double firstT = 0, firstV = 0, lastT = 0, lastV = 0;
    double highT = 0, highV = 0, lowT = 0, lowV = 0;
    std::size_t highAt = 0, lowAt = 0;
};

// Samples are gathered into the open column; close turns it into four points of the run, and flush
// closes it and draws the run. The work relies on times that do not go back, since it stops at the
// first sample beyond the right edge.
void DrawDecimated(QPainter& painter, const PlotSource& source, const Mapping& map, const QRect& area)
{
    std::array<double, kBlock> times{}, values{};
    // One polyline per run of finite samples: per pixel column its first sample, its
    // highest and lowest one in the order they come, and its last. Every point drawn is
    // a sample, so the extremes land on the pixels the full curve puts them on.
    std::vector<QPointF> run;
    run.reserve(static_cast<std::size_t>(area.width()) * 4 + 16);
    Column column;
    bool open = false;
    auto point = [&](double t, double v) { return QPointF(map.X(t), map.Y(v)); };
    auto close = [&] {
        if (!open) {
            return;
        }
        run.push_back(point(column.firstT, column.firstV));
        // Keeps the order in time, so the line does not run backwards within the column. Values 1,
        // 5, -2, 3 are drawn in that order, and 1, -2, 5, 3 with the low before the high. A column
        // of one sample yields the same point four times.
        if (column.highAt <= column.lowAt) {
            run.push_back(point(column.highT, column.highV));
            run.push_back(point(column.lowT, column.lowV));
        } else {
            run.push_back(point(column.lowT, column.lowV));
            run.push_back(point(column.highT, column.highV));
        }
        run.push_back(point(column.lastT, column.lastV));
        open = false;
    };
    auto flush = [&] {
        close();
        if (run.size() >= 2) {
            painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        }
        run.clear();
    };
    // Of the samples left of the area only the last one matters: it starts the segment
    // that enters the area. After the first sample right of it nothing more shows.
    const double leftEdge = area.left() - 1.0, rightEdge = area.right() + 2.0;
    bool haveEntering = false;
    double enteringT = 0, enteringV = 0;
    const std::size_t count = source.Count();
    for (std::size_t first = 0; first < count; first += kBlock) {
        const std::size_t n = std::min(kBlock, count - first);
        source.Read(first, n, times.data(), values.data());
        for (std::size_t i = 0; i < n; ++i) {
            const double t = times[i], v = values[i];
            if (!std::isfinite(t) || !std::isfinite(v)) {
                flush();
                // A gap also cuts off the sample waiting at the left, or a line would be drawn
                // across the gap.
                haveEntering = false;
                continue;
            }
            const double x = map.X(t);
            if (x < leftEdge) {
                flush();
                enteringT = t;
                enteringV = v;
                haveEntering = true;
                continue;
            }
            // The first sample that is not left of the area starts the run from the last one that
            // was, which draws the segment crossing the left edge.
            if (haveEntering) {
                run.push_back(point(enteringT, enteringV));
                haveEntering = false;
            }
            // Aliased drawing puts a point at x on pixel column floor(x); x is positive here.
            const auto index = static_cast<long long>(x);
            // Samples at x 100.2 and 100.9 share column 100; one at 101.0 closes it and opens the
            // next.
            if (!open || index != column.index) {
                close();
                column.index = index;
                column.firstT = column.lastT = column.highT = column.lowT = t;
                column.firstV = column.lastV = column.highV = column.lowV = v;
                // Positions count from the start of the curve, not of the block, because a column
                // may go on into the next block.
                column.highAt = column.lowAt = first + i;
                open = true;
            } else {
                column.lastT = t;
                column.lastV = v;
                // A column starts with high equal to low, so a sample cannot exceed both and one
                // branch is enough. Of equal extremes the first is kept.
                if (v > column.highV) {
                    column.highT = t;
                    column.highV = v;
                    column.highAt = first + i;
                } else if (v < column.lowV) {
                    column.lowT = t;
                    column.lowV = v;
                    column.lowAt = first + i;
                }
            }
            // Checked after the sample has joined its column, so the segment that leaves the area
            // is still drawn.
            if (x > rightEdge) {
                flush();
                return;
            }
        }
    }
    flush();
}

// Whether the segment from a to b passes through the rectangle (Liang-Barsky clipping).
bool SegmentMeets(const QPointF& a, const QPointF& b, const QRectF& box)
{
    double enter = 0.0;
    double leave = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment lies wholly on one side of it, and a negative q means
        // outside.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            enter = std::max(enter, r);
        } else {
            leave = std::min(leave, r);
        }
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

// Marks the candidate boxes that a curve's segments or samples pass through.
void MarkCovered(const PlotSource& source, const Mapping& map, const std::vector<QRect>& boxes, std::vector<bool>& covered)
{
    std::optional<QPointF> previous;
    ForEachSample(source, [&](double t, double v) {
        if (!std::isfinite(t) || !std::isfinite(v)) {
            // The sample after a gap is then tested as a point, not as a segment across the gap.
            previous.reset();
            return true;
        }
        const QPointF here(map.X(t), map.Y(v));
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            // A pixel of margin: the pen is a pixel wide.
            covered[b] = covered[b] || SegmentMeets(previous.value_or(here), here, QRectF(boxes[b]).adjusted(-1, -1, 1, 1));
        }
        previous = here;
        // Stops reading the curve once no corner is left to rule out.
        return !std::all_of(covered.begin(), covered.end(), [](bool c) { return c; });
    });
}

} // namespace

// Picks the first corner whose box no curve passes through, and the top right one if the curves
// reach all four. The range must have spans above zero, and the metrics must be those of the font
// DrawLegend paints with.
QRect LegendBox(const QRect& area, const std::vector<PlotCurve>& curves, const PlotRange& range,
                const QFontMetrics& metrics)
{
    if (curves.empty()) {
        return {};
    }
    int textWidth = 0;
    for (const PlotCurve& curve : curves) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(curve.label));
    }
    // Has to match DrawLegend: the text starts 32 pixels in and keeps 6 at the right, the lines
    // are the font height plus 2, and 4 pixels stay free above and below. Three curves with a 14
    // pixel font give a height of 56.
    const QSize size(textWidth + 38, (metrics.height() + 2) * static_cast<int>(curves.size()) + 8);
    const int left = area.left() + 6;
    const int right = area.right() - 6 - size.width();
    const int top = area.top() + 6;
    const int bottom = area.bottom() - 6 - size.height();
    // Top right first, where the legend always was, then the other corners.
    const std::vector<QRect> boxes = {QRect(QPoint(right, top), size), QRect(QPoint(left, top), size),
                                      QRect(QPoint(right, bottom), size), QRect(QPoint(left, bottom), size)};
    std::vector<bool> covered(boxes.size(), false);
    const Mapping map(area, range);
    for (const PlotCurve& curve : curves) {
        if (curve.source) {
            MarkCovered(*curve.source, map, boxes, covered);
        }
    }
    const auto free = std::find(covered.begin(), covered.end(), false);
    return free == covered.end() ? boxes.front() : boxes[static_cast<std::size_t>(free - covered.begin())];
}

namespace {

void DrawLegend(QPainter& painter, const QRect& box, const std::vector<PlotCurve>& curves)
{
    if (curves.empty() || box.isEmpty()) {
        return;
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.height() + 2;
    painter.setPen(QPen(QColor(160, 160, 160), 0));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    int y = box.top() + 4;
    for (const PlotCurve& curve : curves) {
        const int middle = y + lineHeight / 2;
        painter.setPen(QPen(curve.colour, 2));
        painter.drawLine(box.left() + 6, middle, box.left() + 26, middle);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawText(box.left() + 32, y + 1 + metrics.ascent(), curve.label);
        y += lineHeight;
    }
}

// A curve of one sample has no segment to draw: a dot shows it.
void DrawLoneSample(QPainter& painter, const PlotSource& source, const Mapping& map)
{
    if (source.Count() != 1) {
        return;
    }
    double t = 0;
    double v = 0;
    source.Read(0, 1, &t, &v);
    if (std::isfinite(t) && std::isfinite(v)) {
        // Takes the colour from the painter's pen, so the curve's pen must still be set when this
        // is called.
        painter.fillRect(QRectF(map.X(t) - 1.5, map.Y(v) - 1.5, 3, 3), painter.pen().color());
    }
}

} // namespace

// Nothing is checked here: first + n must not go past the end of the two arrays.
void ArrayPlotSource::Read(std::size_t first, std::size_t n, double* t, double* v) const
{
    std::copy(times + first, times + first + n, t);
    std::copy(values + first, values + first + n, v);
}

// The colours repeat after eight curves, so curve 8 has the colour of curve 0.
QColor CurveColour(std::size_t n)
{
    static const QColor colours[] = {QColor(220, 30, 30), QColor(30, 90, 200), QColor(20, 150, 60),
                                     QColor(200, 120, 0), QColor(140, 40, 170), QColor(0, 150, 160),
                                     QColor(120, 120, 120), QColor(180, 0, 100)};
    return colours[n % (sizeof colours / sizeof colours[0])];
}

// Folds in just the samples added since the last call with the same extent: with 1000 folded and a
// count of 1200 it reads 200. Samples already folded are not read again, so if they change, the
// caller has to start from a fresh extent.
void FoldExtent(const PlotSource& source, PlotExtent& extent)
{
    std::array<double, kBlock> times{}, values{};
    const std::size_t count = source.Count();
    for (std::size_t first = extent.folded; first < count; first += kBlock) {
        const std::size_t n = std::min(kBlock, count - first);
        source.Read(first, n, times.data(), values.data());
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(times[i]) || !std::isfinite(values[i])) {
                continue;
            }
            if (extent.empty) {
                extent.tMin = extent.tMax = times[i];
                extent.vMin = extent.vMax = values[i];
                extent.empty = false;
                continue;
            }
            extent.tMin = std::min(extent.tMin, times[i]);
            extent.tMax = std::max(extent.tMax, times[i]);
            extent.vMin = std::min(extent.vMin, values[i]);
            extent.vMax = std::max(extent.vMax, values[i]);
        }
    }
    extent.folded = std::max(extent.folded, count);
}

// Joins the extents and leaves a margin of 5% above and below the values: 0 to 100 is shown as -5
// to 105. Flat curves have no margin to scale, so a constant 7 gets 6 to 8. A single time 3 gets
// 2.5 to 3.5. Without any sample the default range is returned.
PlotRange RangeOf(const std::vector<PlotExtent>& extents)
{
    PlotRange range;
    bool any = false;
    double tMin = 0, tMax = 0, vMin = 0, vMax = 0;
    for (const PlotExtent& extent : extents) {
        if (extent.empty) {
            continue;
        }
        tMin = any ? std::min(tMin, extent.tMin) : extent.tMin;
        tMax = any ? std::max(tMax, extent.tMax) : extent.tMax;
        vMin = any ? std::min(vMin, extent.vMin) : extent.vMin;
        vMax = any ? std::max(vMax, extent.vMax) : extent.vMax;
        any = true;
    }
    if (!any) {
        return range;
    }
    // A single time is shown in the middle of a unit span, not on the plot's edge.
    range.t0 = tMax > tMin ? tMin : tMin - 0.5;
    range.t1 = tMax > tMin ? tMax : tMin + 0.5;
    const double margin = (vMax - vMin) * 0.05;
    if (margin > 0 && std::isfinite(margin)) {
        range.y0 = vMin - margin;
        range.y1 = vMax + margin;
    } else {
        range.y0 = vMin - 1.0;
        range.y1 = vMax + 1.0;
    }
    return range;
}

// Reads the curves from their start on each call. A curve without a source keeps an empty extent,
// which RangeOf skips.
PlotRange FitRange(const std::vector<PlotCurve>& curves)
{
    std::vector<PlotExtent> extents(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].source) {
            FoldExtent(*curves[i].source, extents[i]);
        }
    }
    return RangeOf(extents);
}

QRect PlotArea(const QRect& client)
{
    return client.adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

// Rounds span / count up to 1, 2, 5 or 10 times a power of ten. A span of 7 for 5 ticks is 1.4 and
// becomes 2; a span of 35 is 7 and becomes 10.
double TickStep(double span, int count)
{
    // Written as a negation so that NaN is caught too.
    if (!(span > 0) || !std::isfinite(span) || count < 1) {
        return 1.0;
    }
    const double raw = span / count;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * decade >= raw) {
            return factor * decade;
        }
    }
    return 10.0 * decade;
}

void DrawPlot(QPainter& painter, const QRect& client, const PlotPicture& picture)
{
    painter.save();
    painter.fillRect(client, Qt::white);
    const QRect area = PlotArea(client);
    PlotRange range = picture.range;
    // Mapping divides by the spans, so an empty, reversed or not finite one becomes 1. The negated
    // comparison also catches NaN.
    if (!(range.t1 > range.t0) || !std::isfinite(range.t1 - range.t0)) {
        range.t1 = range.t0 + 1.0;
    }
    if (!(range.y1 > range.y0) || !std::isfinite(range.y1 - range.y0)) {
        range.y1 = range.y0 + 1.0;
    }
    // The early way out also has to undo the save() above.
    if (area.width() < 2 || area.height() < 2) {
        painter.restore();
        return;
    }
    const Mapping map(area, range);
    DrawGridAndTicks(painter, area, range, map);

    // The tick labels lie outside the area and are therefore drawn before the clip is set; curves,
    // marks and legend stay inside it.
    painter.setClipRect(area);
    // DrawDecimated's pixel columns hold for aliased drawing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PlotCurve& curve : picture.curves) {
        if (!curve.source) {
            continue;
        }
        painter.setPen(QPen(curve.colour, 0));
        if (picture.decimate) {
            DrawDecimated(painter, *curve.source, map, area);
        } else {
            DrawFull(painter, *curve.source, map);
        }
        DrawLoneSample(painter, *curve.source, map);
    }
    // One mark per pixel column: 10,000 events cost no more than the plot is wide.
    painter.setPen(QPen(QColor(220, 90, 0, 150), 0, Qt::DotLine));
    // NaN differs from any number, so the first mark is drawn wherever it falls.
    double lastMark = std::numeric_limits<double>::quiet_NaN();
    for (const double time : picture.eventTimes) {
        if (time < range.t0 || time > range.t1 || !std::isfinite(time)) {
            continue;
        }
        const double x = std::floor(map.X(time));
        // Compares with the last mark drawn, which catches events that follow each other in time.
        // At 50 pixels per unit, times 1.000 and 1.001 fall on the same column and give one line.
        if (x != lastMark) {
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            lastMark = x;
        }
    }
    if (picture.cursorTime && std::isfinite(*picture.cursorTime)) {
        painter.setPen(QPen(QColor(0, 0, 0, 160), 0, Qt::DashLine));
        const double x = std::floor(map.X(*picture.cursorTime));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    // Gets the corrected range, not picture.range, because LegendBox divides by its spans as well.
    DrawLegend(painter, LegendBox(area, picture.curves, range, painter.fontMetrics()), picture.curves);
    // The frame runs one pixel outside the area on each side, where the clip would cut it off.
    painter.setClipping(false);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(area.adjusted(0, 0, -1, -1).adjusted(-1, -1, 1, 1));
    painter.restore();
}

} // namespace kinovo
