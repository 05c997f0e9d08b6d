#include "views/GraphDrawing.h"

#include "document/NumberText.h"
#include "simulation/DataSet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kinovo {
namespace {

const QColor kGridColour(230, 230, 230);
const QColor kCurveColour(255, 0, 0);
const QColor kEventColour(230, 140, 0);  // the rows where the run had an event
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

// The distance of the k-th horizontal grid line from the axis: a quarter of the half
// height per step, taken from the half height itself so that the outermost lines meet
// the ends of the vertical ones exactly.
int GridOffset(const GraphLayout& layout, int k)
{
    return TruncateToInt(layout.halfHeight * 0.25 * k);
}

// A grid value with its sign in front, a minus sign below zero and a plus above.
QString SignedValue(double value, int decimals)
{
    const QString magnitude = QString::number(std::fabs(value), 'f', decimals);
    const bool negative = value < 0.0 && magnitude.contains(QRegularExpression("[1-9]"));
    return (negative ? QString(QChar(0x2212)) : QString("+")) + magnitude;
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
void DrawHorizontalGrid(QPainter& painter, const GraphLayout& layout, const GraphPicture& picture,
                        const QPen& gridPen, const QPen& textPen)
{
    painter.setPen(gridPen);
    for (int k = 1; k <= 4; ++k) {
        const int offset = GridOffset(layout, k);
        painter.drawLine(layout.left, layout.centreY + offset, layout.right, layout.centreY + offset);
        painter.drawLine(layout.left, layout.centreY - offset, layout.right, layout.centreY - offset);
    }
    painter.setPen(textPen);
    const QFontMetrics metrics = painter.fontMetrics();
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    for (const GraphLabel& label : ValueLabels(layout, picture, metrics.height(), width)) {
        painter.drawText(QPoint(label.box.left(), label.box.top() + metrics.ascent()), label.text);
    }
}

void DrawAxes(QPainter& painter, const GraphLayout& layout)
{
    painter.drawLine(layout.left, layout.centreY, layout.right, layout.centreY);
    painter.drawLine(layout.centreX, layout.bottom, layout.centreX, layout.top);
}

// The curve and, in the axes pen, the time labels under its first, middle and last row.
// A dotted vertical line at each row of the window where the run had an event.
void DrawEventMarks(QPainter& painter, const GraphLayout& layout, const GraphPicture& picture)
{
    const long long firstRow = static_cast<long long>(picture.timeIndex) - picture.halfWindow;
    const long long lastRow = static_cast<long long>(picture.timeIndex) + picture.halfWindow;
    painter.setPen(QPen(kEventColour, 1, Qt::DotLine));
    for (const SRunEvent& record : picture.rows->events.Records()) {
        const auto row = static_cast<long long>(record.row);
        if (row < firstRow || row > lastRow) {
            continue;
        }
        const int x = TruncateToInt(static_cast<double>(row - picture.timeIndex) * layout.pixelsPerRow + layout.centreX);
        painter.drawLine(x, layout.top, x, layout.bottom);
    }
}

void DrawCurve(QPainter& painter, const GraphLayout& layout, const GraphPicture& picture, const QPen& curvePen,
               const QPen& textPen)
{
    const SStateSet& set = *picture.rows;
    const long long rowCount = static_cast<long long>(set.rows.size());
    const int column = picture.variableColumn;
    const bool hasCurve = column > 0 && column < set.columnCount;
    const double f = layout.pixelsPerRow;
    auto yOf = [&](long long row) {
        const double value = set.rows[static_cast<std::size_t>(row)][column] - picture.centreValue;
        return TruncateToInt(layout.centreY - layout.pixelsPerUnit * value);
    };
    const int labelTop = layout.bottom + 5;
    const long long first = std::max<long long>(-picture.halfWindow, -static_cast<long long>(picture.timeIndex));
    const long long last = std::min<long long>(picture.halfWindow, rowCount - 1 - picture.timeIndex);
    for (long long i = first; i <= last; ++i) {
        const long long t = i + picture.timeIndex;
        const int x = TruncateToInt(i * f + layout.centreX);
        if (hasCurve && i > -picture.halfWindow && t > 0) {
            painter.setPen(curvePen);
            painter.drawLine(TruncateToInt(x - f), yOf(t - 1), x, yOf(t));
        }
        if (i == -picture.halfWindow || i == 0 || i == picture.halfWindow) {
            const Across across = i < 0 ? Across::Left : (i == 0 ? Across::Centre : Across::Right);
            painter.setPen(textPen);
            DrawTextAt(painter, Printed("%.3f", set.rows[static_cast<std::size_t>(t)][0]), x, across, labelTop,
                       Along::Top);
        }
    }
}

} // namespace

GraphLayout LayoutGraph(int clientWidth, int clientHeight, double yRange, int halfWindow, int leftMargin)
{
    GraphLayout layout;
    int extra = std::max(leftMargin, kLeftMargin) - kLeftMargin;
    // An even plot width keeps the plot's left edge on the margin itself.
    extra += (clientWidth - 48 - extra) % 2 != 0 && extra > 0 ? 1 : 0;
    layout.plotWidth = clientWidth - 48 - extra;
    layout.centreX = layout.plotWidth / 2 + 40 + extra;
    layout.halfHeight = (clientHeight - 33) / 2;
    layout.centreY = layout.halfHeight + 8;
    layout.pixelsPerUnit = layout.halfHeight / yRange;
    layout.pixelsPerRow = (layout.plotWidth * 0.5) / halfWindow;
    layout.left = TruncateToInt(layout.centreX - layout.pixelsPerRow * halfWindow);
    layout.right = TruncateToInt(layout.centreX + layout.pixelsPerRow * halfWindow);
    // p × yRange is the half height; taken as such, rounding cannot move an end by a pixel.
    layout.top = layout.centreY - layout.halfHeight;
    layout.bottom = layout.centreY + layout.halfHeight;
    return layout;
}

int LeftMarginFor(int labelWidth)
{
    // The label ends 4 pixels left of the plot; a pixel more keeps its first one in view.
    return std::max(kLeftMargin, labelWidth + 5);
}

int LabelDecimals(double spacing)
{
    const double magnitude = std::fabs(spacing);
    int decimals = 1;
    for (; decimals < 6; ++decimals) {
        const double scaled = magnitude * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) {
            break;
        }
    }
    return decimals;
}

namespace {

// The texts of the grid labels above (k = 1 ... 4) and below the axis.
struct LabelTexts {
    QString above[4];
    QString below[4];
};

LabelTexts TextsOf(const GraphPicture& picture)
{
    const double spacing = picture.yRange * 0.25;
    const int decimals = LabelDecimals(spacing);
    LabelTexts texts;
    for (int k = 1; k <= 4; ++k) {
        texts.above[k - 1] = SignedValue(picture.centreValue + spacing * k, decimals);
        texts.below[k - 1] = SignedValue(picture.centreValue - spacing * k, decimals);
    }
    return texts;
}

bool Overlap(const QRect& a, const QRect& b)
{
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

int ValueLabelWidth(const GraphPicture& picture, const std::function<int(const QString&)>& textWidth)
{
    const LabelTexts texts = TextsOf(picture);
    int widest = 0;
    for (int k = 0; k < 4; ++k) {
        widest = std::max({widest, textWidth(texts.above[k]), textWidth(texts.below[k])});
    }
    return widest;
}

std::vector<GraphLabel> ValueLabels(const GraphLayout& layout, const GraphPicture& picture, int textHeight,
                                    const std::function<int(const QString&)>& textWidth)
{
    const LabelTexts texts = TextsOf(picture);
    const int right = layout.left - 4;
    auto labelAt = [&](const QString& text, int lineY, int top) {
        const int width = textWidth(text);
        return GraphLabel{text, QRect(right - width, top, width, textHeight), lineY};
    };
    std::vector<GraphLabel> placed;
    auto overlapsPlaced = [&](const GraphLabel& label) {
        return std::any_of(placed.begin(), placed.end(),
                           [&](const GraphLabel& other) { return Overlap(other.box, label.box); });
    };
    for (const int k : {4, 2, 1, 3}) {
        const int offset = GridOffset(layout, k);
        // Above the axis the label's top is half a text height above its line, below the
        // axis its bottom half a text height below: both are centred on their line.
        const GraphLabel above = labelAt(texts.above[k - 1], layout.centreY - offset,
                                         layout.centreY - textHeight / 2 - offset);
        const GraphLabel below = labelAt(texts.below[k - 1], layout.centreY + offset,
                                         layout.centreY + offset + textHeight / 2 - textHeight);
        // In pairs, so that the scale reads the same both ways from the axis.
        if (!overlapsPlaced(above) && !overlapsPlaced(below) && !Overlap(above.box, below.box)) {
            placed.push_back(above);
            placed.push_back(below);
        }
    }
    if (placed.empty()) {
        // Too short even for the outermost pair: the top line's label alone.
        placed.push_back(labelAt(texts.above[3], layout.centreY - GridOffset(layout, 4),
                                 layout.centreY - textHeight / 2 - GridOffset(layout, 4)));
    }
    return placed;
}

GraphLayout PictureLayout(int clientWidth, int clientHeight, const GraphPicture& picture, const QFontMetrics& metrics)
{
    // Labels wider than the margin widen it, so that every one can be read in full.
    const int labelWidth =
        ValueLabelWidth(picture, [&](const QString& text) { return metrics.horizontalAdvance(text); });
    return LayoutGraph(clientWidth, clientHeight, picture.yRange, std::max(picture.halfWindow, 1),
                       LeftMarginFor(labelWidth));
}

void DrawGraph(QPainter& painter, const QRect& client, const GraphPicture& picture)
{
    painter.save();
    painter.translate(client.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen gridPen(kGridColour, 1, Qt::SolidLine);
    const QPen curvePen(kCurveColour, 1, Qt::SolidLine);
    const QPen axesPen(kAxesColour, 1, Qt::SolidLine);
    const int halfWindow = std::max(picture.halfWindow, 1);
    const GraphLayout layout = PictureLayout(client.width(), client.height(), picture, painter.fontMetrics());

    // A window narrower than the margins leaves no width per row (or a negative one,
    // which would draw the chart mirrored).
    if (!(layout.pixelsPerRow > 0.0)) {
        painter.setPen(axesPen);
        DrawTextAt(painter, kScaleStepsTooHigh, client.width() / 2, Across::Centre, client.height() / 2, Along::Bottom);
        painter.restore();
        return;
    }
    painter.setPen(gridPen);
    DrawVerticalGrid(painter, layout, halfWindow);
    DrawHorizontalGrid(painter, layout, picture, gridPen, axesPen);
    painter.setPen(axesPen);
    DrawAxes(painter, layout);
    if (picture.rows != nullptr) {
        GraphPicture clamped = picture;
        clamped.halfWindow = halfWindow;
        DrawEventMarks(painter, layout, clamped);
        DrawCurve(painter, layout, clamped, curvePen, axesPen);
    }
    painter.setPen(axesPen);
    const int textTop = layout.bottom + 5;
    DrawTextAt(painter, "time", layout.centreX + (layout.right - layout.centreX) / 2, Across::Centre, textTop,
               Along::Top);
    DrawTextAt(painter, picture.variableName, layout.left + 5, Across::Left,
               layout.top - painter.fontMetrics().height() / 2, Along::Top);
    painter.restore();
}

} // namespace kinovo
