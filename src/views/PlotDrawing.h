#pragma once
// The plot of whole runs: curves of values against time with axes, tick labels, a
// legend and a line at the time cursor, drawn onto any QPainter (a window, a QImage, an
// SVG file). Needs only Qt's GUI module, so the batch runner can draw it headless.
//
// Long curves are drawn decimated: per pixel column one vertical line over the values
// that fall in it, joined to the neighbouring columns by the segments the full curve
// has there, so a million rows draw about as fast as a thousand and the picture spans
// the same pixels in every column as drawing every segment would (within one pixel).

#include <QColor>
#include <QRect>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QFontMetrics;
class QPainter;

namespace kinovo {

// The samples of one curve, read in blocks: times must not fall.
class PlotSource {
public:
    virtual ~PlotSource() = default;
    virtual std::size_t Count() const = 0;
    // Copies samples first … first+count-1 (all below Count()).
    virtual void Read(std::size_t first, std::size_t count, double* times, double* values) const = 0;
};

// Samples held in two arrays owned by someone else.
class ArrayPlotSource : public PlotSource {
public:
    ArrayPlotSource(const double* times, const double* values, std::size_t count)
        : times(times), values(values), count(count) {}
    std::size_t Count() const override { return count; }
    void Read(std::size_t first, std::size_t n, double* t, double* v) const override;

private:
    const double* times;
    const double* values;
    std::size_t count;
};

struct PlotCurve {
    QString label;
    QColor colour;
    std::shared_ptr<const PlotSource> source;
};

struct PlotRange {
    double t0 = 0, t1 = 1;
    double y0 = -1, y1 = 1;
};

struct PlotPicture {
    std::vector<PlotCurve> curves;
    PlotRange range;
    std::optional<double> cursorTime;
    // The times of the current run's events, drawn as thin vertical marks.
    std::vector<double> eventTimes;
    bool decimate = true;
};

// The colour of the n-th curve.
QColor CurveColour(std::size_t n);

// The extent of a curve's finite samples, folded in as samples arrive.
struct PlotExtent {
    std::size_t folded = 0;
    double tMin = 0, tMax = 0, vMin = 0, vMax = 0;
    bool empty = true;
};

// Folds the samples of `source` from extent.folded on into the extent.
void FoldExtent(const PlotSource& source, PlotExtent& extent);

// The range that shows every finite sample, values with a margin of 5 %; a unit range
// around a single value.
PlotRange RangeOf(const std::vector<PlotExtent>& extents);
PlotRange FitRange(const std::vector<PlotCurve>& curves);

// The part of `client` that holds the curves (inside the axes).
QRect PlotArea(const QRect& client);

// Where the legend of `curves` goes in the plot area: the first corner (top right, top
// left, bottom right, bottom left) whose box no curve passes through, else the top
// right; empty without curves.
QRect LegendBox(const QRect& area, const std::vector<PlotCurve>& curves, const PlotRange& range,
                const QFontMetrics& metrics);

// A step of 1, 2 or 5 × 10^k giving about `count` ticks over `span`.
double TickStep(double span, int count);

// Draws the whole picture into `client`, background included.
void DrawPlot(QPainter& painter, const QRect& client, const PlotPicture& picture);

} // namespace kinovo
