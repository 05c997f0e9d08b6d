/*
 * Draws a chart of one variable over time, centred on a chosen row. LayoutGraph turns the client
 * size, value range and half window into pixel positions, and the drawing helpers use that one
 * layout, so grid, axes, curve and labels agree. DrawGraph calls them from back to front, grid
 * first and names last, and brackets everything in the painter's save and restore. Coordinates
 * count from the client's top left corner, with y growing downwards, so larger values have a
 * smaller y.
 */
#include "views/GraphDrawing.h"

#include "document/NumberText.h"
#include "simulation/DataSet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdio>

namespace kinovo {
namespace {

const QColor kGridColour(230, 230, 230);
const QColor kCurveColour(255, 0, 0);
const QColor kAxesColour(0, 0, 0);

enum class Across { Left, Centre, Right };
enum class Along { Top, Bottom };

// Draws `text` with its left edge, centre or right edge at x and its top or bottom at y.
void DrawTextAt(QPainter& painter, const QString& text, int x, Across across, int y, Along along)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    int left = x;
    if (across == Across::Centre) {
        left = x - width / 2;
    } else if (across == Across::Right) {
        left = x - width;
    }
    const int top = along == Along::Top ? y : y - metrics.height();
    // drawText expects the baseline, so the ascent is added to the text's top edge.
    painter.drawText(QPoint(left, top + metrics.ascent()), text);
}

QString Printed(const char* format, double value)
{
    return QString::fromStdString(FormatWith(format, value));
}

void DrawVerticalGrid(QPainter& painter, const GraphLayout& layout, int halfWindow)
{
    for (int i = -10; i <= 10; ++i) {
        // The vertical axis goes here, so the grid leaves the centre free.
        if (i == 0) {
            continue;
        }
        // Lines stand a tenth of the half window apart: with a half window of 100 rows at 2 pixels
        // each, every 20 pixels.
        const int x = TruncateToInt(i * halfWindow * layout.pixelsPerRow * 0.1 + layout.centreX);
        painter.drawLine(x, layout.bottom, x, layout.top);
    }
}

// The labels are text in the window's text colour, as text never takes the grid's pen.
void DrawHorizontalGrid(QPainter& painter, const GraphLayout& layout, double yRange, const QPen& gridPen,
                        const QPen& textPen)
{
    const int textHeight = painter.fontMetrics().height();
    const int labelRight = layout.left - 4;
    for (int k = 1; k <= 4; ++k) {
        // Four steps up to the full range, drawn above and below the axis: a range of 2 gives 0.5,
        // 1.0, 1.5 and 2.0.
        const double value = yRange * 0.25 * k;
        const int offset = TruncateToInt(value * layout.pixelsPerUnit);
        painter.setPen(gridPen);
        painter.drawLine(layout.left, layout.centreY + offset, layout.right, layout.centreY + offset);
        painter.drawLine(layout.left, layout.centreY - offset, layout.right, layout.centreY - offset);
        painter.setPen(textPen);
        const QString magnitude = Printed("%.1f", value);
        // Half a text height below the line with the bottom anchored there, or above it with the
        // top anchored, centres the label on its grid line.
        DrawTextAt(painter, QString(QChar(0x2212)) + magnitude, labelRight, Across::Right,
                   layout.centreY + offset + textHeight / 2, Along::Bottom);
        DrawTextAt(painter, "+" + magnitude, labelRight, Across::Right, layout.centreY - textHeight / 2 - offset,
                   Along::Top);
    }
}

void DrawAxes(QPainter& painter, const GraphLayout& layout)
{
    painter.drawLine(layout.left, layout.centreY, layout.right, layout.centreY);
    painter.drawLine(layout.centreX, layout.bottom, layout.centreX, layout.top);
}

// The curve and, in the axes pen, the time labels under its first, middle and last row.
void DrawCurve(QPainter& painter, const GraphLayout& layout, const GraphPicture& picture, const QPen& curvePen,
               const QPen& textPen)
{
    const SStateSet& set = *picture.rows;
    const long long rowCount = static_cast<long long>(set.rows.size());
    const int column = picture.variableColumn;
    // Column 0 holds the time, so it is no variable to plot. Without a valid column the time
    // labels are still drawn.
    const bool hasCurve = column > 0 && column < set.columnCount;
    const double f = layout.pixelsPerRow;
    auto yOf = [&](long long row) {
        return TruncateToInt(layout.centreY - layout.pixelsPerUnit * set.rows[static_cast<std::size_t>(row)][column]);
    };
    const int labelTop = TruncateToInt(layout.pixelsPerUnit * picture.yRange + layout.centreY + 5);
    // `i` counts rows from the centre row and is cut to rows that exist: with 8 rows, timeIndex 3
    // and a half window of 10 it goes from -3 to 4. With no rows `last` is below `first` and
    // nothing is drawn.
    const long long first = std::max<long long>(-picture.halfWindow, -static_cast<long long>(picture.timeIndex));
    const long long last = std::min<long long>(picture.halfWindow, rowCount - 1 - picture.timeIndex);
    for (long long i = first; i <= last; ++i) {
        const long long t = i + picture.timeIndex;
        const int x = TruncateToInt(i * f + layout.centreX);
        // Each segment comes from the previous row, so row 0 has none, and at the window's left
        // end it would start outside the plot.
        if (hasCurve && i > -picture.halfWindow && t > 0) {
            painter.setPen(curvePen);
            painter.drawLine(TruncateToInt(x - f), yOf(t - 1), x, yOf(t));
        }
        if (i == -picture.halfWindow || i == 0 || i == picture.halfWindow) {
            // The outer labels are aligned inwards, so they begin or end at the plot's edge.
            const Across across = i < 0 ? Across::Left : (i == 0 ? Across::Centre : Across::Right);
            painter.setPen(textPen);
            DrawTextAt(painter, Printed("%.3f", set.rows[static_cast<std::size_t>(t)][0]), x, across, labelTop,
                       Along::Top);
        }
    }
}

} // namespace

GraphLayout LayoutGraph(int clientWidth, int clientHeight, double yRange, int halfWindow)
{
    GraphLayout layout;
    // The 48 pixels are 40 on the left for value labels and 8 on the right. A client of 448 x 433
    // with range 2 and half window 100 gives centre (240, 208), 2 pixels per row, 100 per unit,
    // left 40, right 440, top 8 and bottom 408, which leaves 25 pixels for the labels below.
    layout.plotWidth = clientWidth - 48;
    layout.centreX = layout.plotWidth / 2 + 40;
    layout.halfHeight = (clientHeight - 33) / 2;
    layout.centreY = layout.halfHeight + 8;
    layout.pixelsPerUnit = TruncateToInt(layout.halfHeight / yRange);
    layout.pixelsPerRow = (layout.plotWidth * 0.5) / halfWindow;
    layout.left = TruncateToInt(layout.centreX - layout.pixelsPerRow * halfWindow);
    layout.right = TruncateToInt(layout.centreX + layout.pixelsPerRow * halfWindow);
    layout.top = TruncateToInt(layout.centreY - layout.pixelsPerUnit * yRange);
    layout.bottom = TruncateToInt(layout.pixelsPerUnit * yRange + layout.centreY);
    return layout;
}

void DrawGraph(QPainter& painter, const QRect& client, const GraphPicture& picture)
{
    painter.save();
    painter.translate(client.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen gridPen(kGridColour, 1, Qt::SolidLine);
    const QPen curvePen(kCurveColour, 1, Qt::SolidLine);
    const QPen axesPen(kAxesColour, 1, Qt::SolidLine);
    // LayoutGraph divides by this, so it must not be 0.
    const int halfWindow = std::max(picture.halfWindow, 1);
    const GraphLayout layout = LayoutGraph(client.width(), client.height(), picture.yRange, halfWindow);

    // A window narrower than the margins leaves no width per row (or a negative one,
    // which would draw the chart mirrored).
    if (!(layout.pixelsPerRow > 0.0)) {
        // Happens when the client is at most 48 pixels wide. This early return needs its own
        // restore to match the save above.
        painter.setPen(axesPen);
        DrawTextAt(painter, kScaleStepsTooHigh, client.width() / 2, Across::Centre, client.height() / 2, Along::Bottom);
        painter.restore();
        return;
    }
    painter.setPen(gridPen);
    DrawVerticalGrid(painter, layout, halfWindow);
    DrawHorizontalGrid(painter, layout, picture.yRange, gridPen, axesPen);
    // DrawHorizontalGrid changes the pen while it works, so the pen is set anew for the axes, as
    // it is after the curve.
    painter.setPen(axesPen);
    DrawAxes(painter, layout);
    if (picture.rows != nullptr) {
        // The curve must use the same half window as the layout, or its rows would not meet the
        // plot's edges.
        GraphPicture clamped = picture;
        clamped.halfWindow = halfWindow;
        DrawCurve(painter, layout, clamped, curvePen, axesPen);
    }
    painter.setPen(axesPen);
    const int textTop = TruncateToInt(layout.pixelsPerUnit * picture.yRange + layout.centreY + 5);
    DrawTextAt(painter, "time", layout.centreX + (layout.right - layout.centreX) / 2, Across::Centre, textTop,
               Along::Top);
    // Shifted up by half a text height, the name is centred on the plot's top edge, just inside
    // its left side.
    DrawTextAt(painter, picture.variableName, layout.left + 5,
               Across::Left, TruncateToInt(layout.centreY - layout.pixelsPerUnit * picture.yRange) -
                                 painter.fontMetrics().height() / 2,
               Along::Top);
    painter.restore();
}

} // namespace kinovo
