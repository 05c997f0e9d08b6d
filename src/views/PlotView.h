#pragma once
// The plot window: chosen states, input signals and animation variables of one or more
// DataSets over their whole runs, with mouse-wheel zoom (Shift: the value axis), drag to
// pan, a click (without moving) to move the time cursor, double-click to fit, a line at
// the time cursor, marks at the current run's events, and export to PNG and SVG. Besides
// the variables it offers the solver's diagnostics of each row as channels.

#include "document/QuorvaDoc.h"
#include "views/PlotDrawing.h"
#include "views/PlotSeries.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QListWidget;
class QListWidgetItem;

// The drawing surface of the plot window.
class CPlotCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CPlotCanvas(QWidget* parent = nullptr);

    void SetPicture(kinovo::PlotPicture picture) { this->picture = std::move(picture); update(); }
    // Called before every paint, so the owner can drop curves whose data went away.
    void SetBeforePaint(std::function<void()> check) { beforePaint = std::move(check); }
    const kinovo::PlotPicture& Picture() const { return picture; }

    QSize sizeHint() const override { return QSize(640, 400); }

signals:
    // The user zoomed or panned to `range`.
    void RangeChanged(const kinovo::PlotRange& range);
    void FitRequested();
    void ContextMenuAt(const QPoint& globalPosition);
    // A click that did not move (a drag pans instead) at time `t` of the plot.
    void TimeClicked(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    kinovo::PlotPicture picture;
    std::function<void()> beforePaint;
    bool dragging = false;
    bool dragMoved = false;
    QPoint dragStart;
    kinovo::PlotRange dragRange;
};

class CQuorvaPlotView : public QWidget, public DocumentView {
    Q_OBJECT
public:
    // Shows the state in `variableColumn` (the graph bar's choice; 0 for none) of the
    // current DataSet.
    CQuorvaPlotView(CQuorvaDoc& document, int variableColumn, QWidget* parent = nullptr);
    ~CQuorvaPlotView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    // Which variables and DataSets are drawn (positions in the simulation's lists).
    void SetVariableShown(const std::string& name, bool shown);
    void SetDataSetShown(std::size_t position, bool shown);
    std::vector<std::string> ShownVariables() const;
    std::vector<const SDataSet*> ShownDataSets() const;

    // With a reference DataSet (DataSets: "Compare with current"), each shown state of the
    // current DataSet is also drawn as its difference current − reference.
    void SetDifferenceShown(bool shown);
    bool DifferenceShown() const { return showDifference; }

    // Shows every row of the drawn curves again.
    void FitToRun();
    void SetRange(const kinovo::PlotRange& range);

    // The picture as the window draws it.
    kinovo::PlotPicture Picture() const;
    // Writes the picture at the window's size; false with the reason in `error`.
    bool Export(const QString& path, QString& error) const;

    CPlotCanvas& Canvas() const { return *canvas; }

    QSize sizeHint() const override { return QSize(820, 440); }

private:
    void RebuildVariables();
    void RebuildDataSets();
    void Refresh();
    // Rebuilds when a drawn DataSet was deleted without a hint.
    void DropDeletedDataSets();
    // Forgets the samples of DataSets that are gone or hold fewer rows than were read.
    void ForgetStaleSamples();
    // Whether the simulation still owns the DataSet.
    bool IsAlive(const SDataSet* dataSet) const;
    void UpdateCursor();
    // Notes a new DataSet and lets the view fit it (see zoomedSinceRun).
    void NoteNewRun();
    std::optional<double> CursorTime() const;
    std::vector<double> EventTimes() const;
    // The difference curves of SetDifferenceShown, after the others.
    void AddDifferenceCurves(kinovo::PlotPicture& picture, const std::vector<std::string>& names, std::size_t& colour,
                             std::vector<kinovo::PlotExtent>& drawnExtents);
    // The time cursor to the current DataSet's row nearest to `t`.
    void MoveCursorTo(double t);
    void ShowContextMenu(const QPoint& globalPosition);
    void ExportWithDialog(const QString& filter, const QString& suffix);
    kinovo::PlotCurve CurveFor(const SDataSet& dataSet, std::size_t dataSetPosition, const kinovo::PlotVariable& variable,
                               std::size_t colourIndex, bool withDataSetName);

    CQuorvaDoc& document;
    CPlotCanvas* canvas = nullptr;
    QListWidget* variableList = nullptr;
    QListWidget* dataSetList = nullptr;
    std::vector<kinovo::PlotVariable> variables;
    // The samples drawn, per DataSet (times) and per DataSet and variable name (values).
    std::map<const SDataSet*, std::shared_ptr<kinovo::RunTimes>> runTimes;
    std::map<std::pair<const SDataSet*, std::string>, std::shared_ptr<kinovo::RunSeries>> series;
    std::vector<const SDataSet*> drawnDataSets;
    // The extent of each drawn curve, folded in as rows arrive, per DataSet and name.
    std::map<std::pair<const SDataSet*, std::string>, kinovo::PlotExtent> extents;
    kinovo::PlotRange range;
    bool followRun = true;  // the range fits the curves until the user zooms or pans
    // A new DataSet (another current one, or the current one cleared) fits the view
    // again, unless the user zoomed or panned since the run before it.
    bool zoomedSinceRun = false;
    const SDataSet* runDataSet = nullptr;
    std::size_t runRows = 0;
    // New rows arrive with a hint each; the picture follows once per pass of the loop.
    QTimer refreshTimer;
    bool followCurrent = true;  // the current DataSet is drawn until the user chooses
    bool rebuilding = false;
    bool showDifference = false;
};
