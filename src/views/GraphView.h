#pragma once
// The graph view: one state of the current DataSet against time, in a window of rows
// centred on the time cursor, on a value axis symmetric about zero. The rows of the run's
// events are marked; a click that does not move puts the time cursor on the row under it.
//
// The plotted state is fixed when the view is made: pass the column of the state chosen
// in the graph bar's variable list (its item data); 0 means none is chosen.

#include "document/QuorvaDoc.h"
#include "views/GraphDrawing.h"
#include "views/GraphScale.h"

#include <QWidget>

class CQuorvaGraphView : public QWidget, public DocumentView {
    Q_OBJECT
public:
    CQuorvaGraphView(CQuorvaDoc& document, int variableColumn, QWidget* parent = nullptr);
    ~CQuorvaGraphView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    bool HandleCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;

    // What the Graph Settings dialog does once its entry was accepted.
    void ApplyTimeWindow(double timeWindow);
    double TimeWindow() const { return 2.0 * halfWindow * rowStep; }

    double YRange() const { return yRange; }
    int VariableColumn() const { return variableColumn; }
    const QString& VariableName() const { return variableName; }
    int HalfWindow() const { return halfWindow; }
    double RowStep() const { return rowStep; }
    double CentreValue() const { return centreValue; }

    // "centred on the data" of Graph Settings: the value axis centred on the midpoint of
    // the range seen instead of on zero.
    void SetCentredOnData(bool centred);
    bool CentredOnData() const { return centredOnData; }

    // The picture as the window draws it.
    kinovo::GraphPicture Picture() const;

    QSize sizeHint() const override { return QSize(480, 320); }

    // The row a click at x of the window stands for (the cursor's row at the centre).
    int RowAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click that does not move puts the time cursor on the row under the mouse.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    kinovo::ValueAxis AxisOfVariable() const;

    CQuorvaDoc& document;
    double yRange = 0.0;
    int variableColumn = 0;
    int halfWindow = 10;
    QString variableName;
    double rowStep = 1.0;
    double centreValue = 0.0;
    bool centredOnData = false;
    QPoint pressedAt{-1, -1};
};
