/*
 * Keeps the scale and row window of one plotted state and hands them to DrawGraph as a
 * GraphPicture. OnUpdate derives the value axis and the row step from the document and asks for a
 * repaint; paintEvent draws from these members and changes none of them. A left click goes the
 * other way, through RowAt to the document's time index.
 */
#include "views/GraphView.h"

#include "simulation/Simulation.h"
#include "views/GraphScale.h"
#include "views/GraphSettings.h"
#include "views/ViewCommands.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CQuorvaGraphView::CQuorvaGraphView(CQuorvaDoc& document, int variableColumn, QWidget* parent)
    : QWidget(parent), document(document)
{
    setWindowTitle("Graph View");
    // Qt no longer clears the window first, so paintEvent must fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const SSimulation* simulation = document.Simulation();
    // A column outside 1 to stateNames.size() - 1 leaves variableColumn at 0 and the name empty:
    // no curve.
    if (simulation != nullptr && variableColumn > 0 &&
        variableColumn < static_cast<int>(simulation->stateNames.size())) {
        this->variableColumn = variableColumn;
        variableName = QString::fromStdString(simulation->stateNames[static_cast<std::size_t>(variableColumn)]);
    }
    document.AddView(this);
    OnUpdate(document, HintSimulationLoaded);
}

CQuorvaGraphView::~CQuorvaGraphView()
{
    document.RemoveView(this);
}

kinovo::ValueAxis CQuorvaGraphView::AxisOfVariable() const
{
    const SSimulation* simulation = document.Simulation();
    // stateMin and stateMax have no entry for column 0, so column 3 reads entry 2. For column 0
    // the cast gives a huge index, which the test below stops before use.
    const std::size_t state = static_cast<std::size_t>(variableColumn - 1);
    if (variableColumn <= 0 || state >= simulation->stateMin.size() || state >= simulation->stateMax.size()) {
        return kinovo::ValueAxisFor(0.0, 0.0, false);
    }
    return kinovo::ValueAxisFor(simulation->stateMin[state], simulation->stateMax[state], centredOnData);
}

void CQuorvaGraphView::OnUpdate(CQuorvaDoc&, int)
{
    if (!document.HasSimulation()) {
        return;
    }
    const SDataSet* dataSet = document.CurrentDataSet();
    // Fewer than two rows give no step to measure, so the axis runs from -1 to 1 and rows count as
    // 1 apart.
    kinovo::ValueAxis axis{0.0, 1.0};
    rowStep = 1.0;
    if (dataSet != nullptr && dataSet->rows.size() >= 2) {
        axis = AxisOfVariable();
        rowStep = kinovo::RowStepOf(*dataSet);
    }
    // Qt paints the whole picture every time, so a changed scale and a moved frame need
    // nothing beyond a repaint.
    yRange = axis.range;
    centreValue = axis.centre;
    update();
}

void CQuorvaGraphView::SetCentredOnData(bool centred)
{
    centredOnData = centred;
    OnUpdate(document, HintRowsChanged);
}

kinovo::GraphPicture CQuorvaGraphView::Picture() const
{
    kinovo::GraphPicture picture;
    picture.rows = document.CurrentDataSet();
    picture.variableColumn = variableColumn;
    picture.variableName = variableName;
    picture.yRange = yRange;
    picture.centreValue = centreValue;
    picture.halfWindow = halfWindow;
    picture.timeIndex = static_cast<int>(document.timeIndex);
    return picture;
}

void CQuorvaGraphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (document.HasSimulation() && yRange > 0.0) {
        kinovo::DrawGraph(painter, rect(), Picture());
    }
}

int CQuorvaGraphView::RowAt(int x) const
{
    const kinovo::GraphPicture picture = Picture();
    const kinovo::GraphLayout layout = kinovo::PictureLayout(width(), height(), picture, QFontMetrics(font()));
    if (!(layout.pixelsPerRow > 0.0)) {
        return picture.timeIndex;
    }
    // With centreX 240 and 20 pixels per row, x = 275 is 1.75 rows right of the cursor and rounds
    // to 2; x = 205 gives -2.
    return picture.timeIndex + static_cast<int>(std::lround((x - layout.centreX) / layout.pixelsPerRow));
}

void CQuorvaGraphView::mousePressEvent(QMouseEvent* event)
{
    pressedAt = event->button() == Qt::LeftButton ? event->position().toPoint() : QPoint(-1, -1);
}

void CQuorvaGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A shift of (1, 1) has length 2 and still counts as a click, (2, 1) does not.
    const bool clicked = event->button() == Qt::LeftButton && pressedAt.x() >= 0 &&
                         (at - pressedAt).manhattanLength() < 3;
    pressedAt = QPoint(-1, -1);
    if (clicked && document.HasSimulation() && !document.Playing() && yRange > 0.0) {
        document.SetTimeIndex(RowAt(at.x()));
    }
}

void CQuorvaGraphView::ApplyTimeWindow(double timeWindow)
{
    // The window is kept as whole rows: 7 time units at a step of 2 give 1.75, cut to one row per
    // side, and TimeWindow() then reports 4.
    halfWindow = kinovo::HalfWindowFor(timeWindow, rowStep);
    update();
}

bool CQuorvaGraphView::HandleCommand(int id)
{
    if (id != kinovo::commands::kGraphSettings) {
        return false;
    }
    CGraphSettings dialog(this);
    dialog.SetTimeWindow(TimeWindow());
    dialog.SetCentredOnData(centredOnData);
    if (dialog.exec() == QDialog::Accepted) {
        ApplyTimeWindow(dialog.TimeWindow());
        SetCentredOnData(dialog.CentredOnData());
    }
    return true;
}

bool CQuorvaGraphView::IsCommandEnabled(int id) const
{
    return id == kinovo::commands::kGraphSettings;
}

bool CQuorvaGraphView::IsCommandChecked(int) const
{
    return false;
}
