#pragma once
// The graph view's picture: the strip chart of one column of a DataSet in a window of
// rows centred on the current row, drawn onto any QPainter (the window, a QImage in a
// test). The layout arithmetic truncates toward zero wherever the window's does.

#include <QRect>
#include <QString>

class QPainter;
class SStateSet;

namespace kinovo {

struct GraphPicture {
    const SStateSet* rows = nullptr;  // null: no curve, no time labels
    int variableColumn = 0;           // 0: no state chosen, no curve
    QString variableName;
    double yRange = 1.0;
    int halfWindow = 10;
    int timeIndex = 0;
};

// The layout of a client area, in pixels.
struct GraphLayout {
    int plotWidth = 0;        // W
    int centreX = 0;          // xc
    int halfHeight = 0;       // H
    int centreY = 0;          // yc
    int pixelsPerUnit = 0;    // p
    double pixelsPerRow = 0;  // f
    int left = 0;             // xl
    int right = 0;            // xr
    int top = 0;              // yt
    int bottom = 0;           // yb
};

GraphLayout LayoutGraph(int clientWidth, int clientHeight, double yRange, int halfWindow);

inline constexpr const char* kScaleStepsTooHigh = "Horizontal Scale Steps Too High!";

// Draws the picture into `client` (whose top left is the origin of the layout). Draws
// no background.
void DrawGraph(QPainter& painter, const QRect& client, const GraphPicture& picture);

} // namespace kinovo
