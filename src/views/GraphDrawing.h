#pragma once
// The graph view's picture: the strip chart of one column of a DataSet in a window of
// rows centred on the current row, drawn onto any QPainter (the window, a QImage in a
// test). The layout arithmetic truncates toward zero wherever the window's does.

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QFontMetrics;
class QPainter;
class SStateSet;

namespace kinovo {

struct GraphPicture {
    const SStateSet* rows = nullptr;  // null: no curve, no time labels
    int variableColumn = 0;           // 0: no state chosen, no curve
    QString variableName;
    double yRange = 1.0;
    double centreValue = 0.0;         // the value at the horizontal axis
    int halfWindow = 10;
    int timeIndex = 0;
};

// The layout of a client area, in pixels.
struct GraphLayout {
    int plotWidth = 0;        // W
    int centreX = 0;          // xc
    int halfHeight = 0;       // H
    int centreY = 0;          // yc
    double pixelsPerUnit = 0; // p, unrounded: a range wider than the view keeps its shape
    double pixelsPerRow = 0;  // f
    int left = 0;             // xl
    int right = 0;            // xr
    int top = 0;              // yt
    int bottom = 0;           // yb
};

// The left margin is 40 pixels; `leftMargin` above that moves the plot right and
// narrows it by the difference (for value labels that need the room).
inline constexpr int kLeftMargin = 40;
GraphLayout LayoutGraph(int clientWidth, int clientHeight, double yRange, int halfWindow,
                        int leftMargin = kLeftMargin);

// The left margin that shows value labels `labelWidth` pixels wide in full: 40, or more.
int LeftMarginFor(int labelWidth);

// The decimals (1 to 6) that print `spacing` exactly, so that every grid label names
// its own line: 1 for 0.5, 2 for 0.25, 3 for 0.015.
int LabelDecimals(double spacing);

// One value label of the horizontal grid: its text and where it is drawn.
struct GraphLabel {
    QString text;
    QRect box;
    int lineY = 0;  // the grid line it names
};

// The widest of the value labels' texts.
int ValueLabelWidth(const GraphPicture& picture, const std::function<int(const QString&)>& textWidth);

// The value labels of the grid lines, right-aligned 4 pixels left of the plot, in pairs
// above and below the axis; a pair that would overlap labels already placed is left out
// (the outermost lines first, then every second one), so short windows keep readable
// labels. `textHeight` and `textWidth` measure a label's text.
std::vector<GraphLabel> ValueLabels(const GraphLayout& layout, const GraphPicture& picture, int textHeight,
                                    const std::function<int(const QString&)>& textWidth);

// The layout DrawGraph draws `picture` with in a client of that size, the left margin
// wide enough for the value labels as `metrics` measures them.
GraphLayout PictureLayout(int clientWidth, int clientHeight, const GraphPicture& picture, const QFontMetrics& metrics);

inline constexpr const char* kScaleStepsTooHigh = "Horizontal Scale Steps Too High!";

// Draws the picture into `client` (whose top left is the origin of the layout). Draws
// no background.
void DrawGraph(QPainter& painter, const QRect& client, const GraphPicture& picture);

} // namespace kinovo
