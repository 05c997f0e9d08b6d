/*
 * Shows a plot window in two parts: a canvas that paints a finished picture and turns mouse input
 * into signals, and a window that owns the ticked lists, the sample caches and the visible range.
 * Refresh is the centre: it drops stale samples, extends the series of the ticked variables and
 * DataSets, folds their extents and hands a new picture to the canvas. Hints, ticks and zooming
 * lead there or, where only the cursor or the range changes, to an altered copy of the present
 * picture. The caches are keyed by DataSet address, so liveness is checked before an address is
 * followed.
 */
#include "views/PlotView.h"

#include "simulation/RunComparison.h"
#include "simulation/Simulation.h"
#include "views/PlotExport.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- the canvas -------------------------------------------------------------------------

CPlotCanvas::CPlotCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    setMinimumSize(200, 120);
}

void CPlotCanvas::paintEvent(QPaintEvent*)
{
    // Must run before the picture is read, since the window's callback may replace it with one
    // built without the deleted DataSets.
    if (beforePaint) {
        beforePaint();
    }
    QPainter painter(this);
    kinovo::DrawPlot(painter, rect(), picture);
}

void CPlotCanvas::wheelEvent(QWheelEvent* event)
{
    const QRect area = kinovo::PlotArea(rect());
    if (area.width() < 2 || area.height() < 2) {
        return;
    }
    // One notch zooms in or out by a fifth, about the point under the mouse.
    const double factor = std::pow(0.8, event->angleDelta().y() / 120.0);
    // A notch up (120) gives 0.8, a notch down 1.25. With 0 … 10 on show and the mouse at t = 4,
    // the factor 0.8 gives 0.8 … 8.8, where 4 still lies at 40 % of the width.
    kinovo::PlotRange range = picture.range;
    const QPointF at = event->position();
    if (event->modifiers() & Qt::ShiftModifier) {
        // Pixels count downwards and values upwards, so the top of the area is y1.
        const double v = range.y1 - (at.y() - area.top()) / area.height() * (range.y1 - range.y0);
        range.y0 = v - (v - range.y0) * factor;
        range.y1 = v + (range.y1 - v) * factor;
    } else {
        const double t = range.t0 + (at.x() - area.left()) / area.width() * (range.t1 - range.t0);
        range.t0 = t - (t - range.t0) * factor;
        range.t1 = t + (range.t1 - t) * factor;
    }
    // Zooming on and on would end in an empty or infinite range, on which the pixel mapping cannot
    // work. Such a step is dropped and the last range stays.
    if (range.t1 > range.t0 && range.y1 > range.y0 && std::isfinite(range.t1 - range.t0) &&
        std::isfinite(range.y1 - range.y0)) {
        emit RangeChanged(range);
    }
    event->accept();
}

void CPlotCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        dragMoved = false;
        dragStart = event->position().toPoint();
        // Each move is measured from this range and the press point, not from the move before, so
        // rounding does not add up over a long drag.
        dragRange = picture.range;
        setCursor(Qt::ClosedHandCursor);
    }
}

void CPlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QRect area = kinovo::PlotArea(rect());
    if (!dragging || area.width() < 2 || area.height() < 2) {
        return;
    }
    const QPoint moved = event->position().toPoint() - dragStart;
    // A hand that shakes a pixel or two still clicks.
    if (!dragMoved && moved.manhattanLength() < 3) {
        return;
    }
    // Stays set until the next press, so a drag that returns to its start is not taken for a
    // click.
    dragMoved = true;
    kinovo::PlotRange range = dragRange;
    // The curves follow the hand: 40 pixels to the right in an area 400 wide showing 0 … 10 gives
    // dt = -1 and the range -1 … 9. The vertical sign is the other way round because pixels count
    // downwards.
    const double dt = -moved.x() * (range.t1 - range.t0) / area.width();
    const double dv = moved.y() * (range.y1 - range.y0) / area.height();
    range.t0 += dt;
    range.t1 += dt;
    range.y0 += dv;
    range.y1 += dv;
    emit RangeChanged(range);
}

void CPlotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = dragging && !dragMoved && event->button() == Qt::LeftButton;
    dragging = false;
    unsetCursor();
    const QRect area = kinovo::PlotArea(rect());
    if (clicked && area.width() >= 2 && area.contains(event->position().toPoint())) {
        const kinovo::PlotRange& range = picture.range;
        emit TimeClicked(range.t0 + (event->position().x() - area.left()) * (range.t1 - range.t0) / area.width());
    }
}

void CPlotCanvas::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt sends a press and a release before this and another release after it. The later one finds
    // `dragging` false, so only the first half of a double click can move the cursor.
    emit FitRequested();
}

void CPlotCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuAt(event->globalPos());
}

// ---- the window -------------------------------------------------------------------------

CQuorvaPlotView::CQuorvaPlotView(CQuorvaDoc& document, int variableColumn, QWidget* parent)
    : QWidget(parent), document(document)
{
    setWindowTitle("Plot");
    canvas = new CPlotCanvas(this);
    variableList = new QListWidget(this);
    dataSetList = new QListWidget(this);
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel("Variables", side));
    sideLayout->addWidget(variableList, 2);
    sideLayout->addWidget(new QLabel("DataSets", side));
    sideLayout->addWidget(dataSetList, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(canvas);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // itemChanged also fires when code sets a tick, and `rebuilding` keeps the lists from
    // refreshing once per item while they are filled. A new choice of curves is fitted afresh.
    connect(variableList, &QListWidget::itemChanged, this, [this] {
        if (!rebuilding) {
            followRun = true;
            Refresh();
        }
    });
    connect(dataSetList, &QListWidget::itemChanged, this, [this] {
        if (!rebuilding) {
            followRun = true;
            // From the first tick on, the window keeps the chosen DataSets instead of moving on to
            // each current one.
            followCurrent = false;
            Refresh();
        }
    });
    canvas->SetBeforePaint([this] { DropDeletedDataSets(); });
    // With an interval of 0 the refresh waits for the event loop, so many rows reported in one go
    // lead to a single redraw.
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(0);
    connect(&refreshTimer, &QTimer::timeout, this, &CQuorvaPlotView::Refresh);
    connect(canvas, &CPlotCanvas::RangeChanged, this, &CQuorvaPlotView::SetRange);
    connect(canvas, &CPlotCanvas::FitRequested, this, &CQuorvaPlotView::FitToRun);
    connect(canvas, &CPlotCanvas::ContextMenuAt, this, &CQuorvaPlotView::ShowContextMenu);
    connect(canvas, &CPlotCanvas::TimeClicked, this, &CQuorvaPlotView::MoveCursorTo);

    document.AddView(this);
    RebuildVariables();
    RebuildDataSets();
    if (const SSimulation* simulation = document.Simulation();
        simulation != nullptr && variableColumn > 0 && variableColumn < static_cast<int>(simulation->stateNames.size())) {
        SetVariableShown(simulation->stateNames[static_cast<std::size_t>(variableColumn)], true);
    }
    NoteNewRun();
    Refresh();
}

CQuorvaPlotView::~CQuorvaPlotView()
{
    document.RemoveView(this);
}

void CQuorvaPlotView::RebuildVariables()
{
    // Taken before the list is cleared. Ticks are carried over by name, so a variable that the new
    // list still has stays ticked.
    const std::vector<std::string> shown = ShownVariables();
    rebuilding = true;
    variableList->clear();
    variables.clear();
    if (const SSimulation* simulation = document.Simulation()) {
        variables = kinovo::PlotVariables(*simulation);
        for (const kinovo::PlotVariable& variable : variables) {
            auto* item = new QListWidgetItem(QString::fromStdString(variable.name), variableList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            const bool wasShown = std::find(shown.begin(), shown.end(), variable.name) != shown.end();
            item->setCheckState(wasShown ? Qt::Checked : Qt::Unchecked);
        }
    }
    rebuilding = false;
}

void CQuorvaPlotView::RebuildDataSets()
{
    const std::vector<const SDataSet*> shown = ShownDataSets();
    const SSimulation* simulation = document.Simulation();
    rebuilding = true;
    dataSetList->clear();
    if (simulation != nullptr) {
        for (std::size_t i = 0; i < simulation->dataSets.size(); ++i) {
            const SDataSet* dataSet = simulation->dataSets[i].get();
            auto* item = new QListWidgetItem(QString("%1: %2").arg(i + 1).arg(QString::fromStdString(dataSet->comment)),
                                             dataSetList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(dataSet)));
            // Until the user chooses, the current DataSet is the one drawn.
            const bool isShown = followCurrent ? i == simulation->currentDataSet
                                               : std::find(shown.begin(), shown.end(), dataSet) != shown.end();
            item->setCheckState(isShown ? Qt::Checked : Qt::Unchecked);
        }
    }
    rebuilding = false;
    ForgetStaleSamples();
}

void CQuorvaPlotView::NoteNewRun()
{
    const SDataSet* current = document.CurrentDataSet();
    const std::size_t rows = current == nullptr ? 0 : current->rows.size();
    // Another DataSet or fewer rows, say 1 after 500, means a new run. A zoom made since the last
    // one is kept through this start and then its flag is cleared, so the start after that fits
    // the plot again unless the user has zoomed anew.
    if (current != runDataSet || rows < runRows) {
        if (!zoomedSinceRun) {
            followRun = true;
        }
        zoomedSinceRun = false;
    }
    runDataSet = current;
    runRows = rows;
}

void CQuorvaPlotView::OnUpdate(CQuorvaDoc&, int hint)
{
    // Comes before the switch, because the refresh that follows uses the `followRun` set here.
    if (hint == HintRowsAdded || hint == HintRowsChanged) {
        NoteNewRun();
    }
    switch (hint) {
    case HintSimulationLoaded:
        // A new simulation may have DataSets at old addresses and variables of the same names, so
        // the keys alone would not tell old samples from new.
        runTimes.clear();
        series.clear();
        extents.clear();
        RebuildVariables();
        RebuildDataSets();
        followRun = true;
        break;
    case HintSimulationUnloaded:
        runTimes.clear();
        series.clear();
        extents.clear();
        RebuildVariables();
        RebuildDataSets();
        break;
    case HintValuesChanged:
        UpdateCursor();
        return;
    case HintRowsAdded:
        if (!refreshTimer.isActive()) {
            refreshTimer.start();
        }
        return;
    default:
        // The DataSets dialog ends every change with a hint: drop what is gone.
        RebuildDataSets();
        break;
    }
    Refresh();
}

void CQuorvaPlotView::SetVariableShown(const std::string& name, bool shown)
{
    for (int i = 0; i < variableList->count(); ++i) {
        if (variableList->item(i)->text().toStdString() == name) {
            variableList->item(i)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void CQuorvaPlotView::SetDataSetShown(std::size_t position, bool shown)
{
    if (position < static_cast<std::size_t>(dataSetList->count())) {
        dataSetList->item(static_cast<int>(position))->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<std::string> CQuorvaPlotView::ShownVariables() const
{
    std::vector<std::string> names;
    for (int i = 0; i < variableList->count(); ++i) {
        if (variableList->item(i)->checkState() == Qt::Checked) {
            names.push_back(variableList->item(i)->text().toStdString());
        }
    }
    return names;
}

std::vector<const SDataSet*> CQuorvaPlotView::ShownDataSets() const
{
    // The items carry their DataSet, so a DataSet deleted behind the list's back is
    // recognised as gone rather than mistaken for the one that moved into its place.
    std::vector<const SDataSet*> shown;
    for (int i = 0; i < dataSetList->count(); ++i) {
        const QListWidgetItem* item = dataSetList->item(i);
        const auto* dataSet = reinterpret_cast<const SDataSet*>(item->data(Qt::UserRole).value<quintptr>());
        if (IsAlive(dataSet) && item->checkState() == Qt::Checked) {
            shown.push_back(dataSet);
        }
    }
    return shown;
}

// Needs a loaded simulation, which Refresh checks first. Brings the shared times and then this
// variable's samples up to the DataSet's last row; only rows added since the last call are read or
// computed.
kinovo::PlotCurve CQuorvaPlotView::CurveFor(const SDataSet& dataSet, std::size_t dataSetPosition,
                                            const kinovo::PlotVariable& variable, std::size_t colourIndex,
                                            bool withDataSetName)
{
    kinovo::PlotCurve curve;
    curve.label = QString::fromStdString(variable.name);
    if (withDataSetName) {
        curve.label += QString(" (%1)").arg(dataSetPosition + 1);
    }
    curve.colour = kinovo::CurveColour(colourIndex);
    // One array of times per DataSet, shared by all its series: three curves over a million rows
    // hold the times once.
    std::shared_ptr<kinovo::RunTimes>& times = runTimes[&dataSet];
    if (!times) {
        times = std::make_shared<kinovo::RunTimes>();
    }
    kinovo::ExtendTimes(dataSet, *times);
    std::shared_ptr<kinovo::RunSeries>& samples = series[{&dataSet, variable.name}];
    if (!samples) {
        samples = std::make_shared<kinovo::RunSeries>(times);
    }
    samples->Extend(*document.Simulation(), dataSet, variable);
    curve.source = samples;
    return curve;
}

kinovo::PlotPicture CQuorvaPlotView::Picture() const
{
    kinovo::PlotPicture picture = canvas->Picture();
    return picture;
}

void CQuorvaPlotView::ForgetStaleSamples()
{
    // More samples held than there are rows means the DataSet was emptied and filled again, so the
    // samples belong to its earlier run.
    auto stale = [this](const SDataSet* dataSet, std::size_t held) {
        return !IsAlive(dataSet) || held > dataSet->rows.size();
    };
    // The times go first because the series test depends on them. Suppose a run restarts and has
    // 20 rows, with 500 times held but only 10 samples of a variable unticked early. That series
    // passes the count test, yet it points to the old times and would never see the new array, so
    // it goes with them.
    std::erase_if(runTimes, [&](const auto& entry) { return stale(entry.first, entry.second->size()); });
    std::erase_if(series, [&](const auto& entry) {
        return stale(entry.first.first, entry.second->Held()) || !runTimes.count(entry.first.first);
    });
    std::erase_if(extents, [&](const auto& entry) { return stale(entry.first.first, entry.second.folded); });
}

void CQuorvaPlotView::Refresh()
{
    refreshTimer.stop();
    // Has to precede CurveFor: the series only append, so samples of an earlier run would stay at
    // the front.
    ForgetStaleSamples();
    kinovo::PlotPicture picture;
    drawnDataSets.clear();
    SSimulation* simulation = document.Simulation();
    if (simulation != nullptr) {
        const std::vector<const SDataSet*> shown = ShownDataSets();
        drawnDataSets = shown;
        const std::vector<std::string> names = ShownVariables();
        std::size_t colour = 0;
        std::vector<kinovo::PlotExtent> drawnExtents;
        // Goes by the simulation's order, so `position` gives the DataSet's number in the label.
        // The colour counts on across DataSets: two with three variables take 0 … 5, and the
        // difference curves start at 6.
        for (std::size_t position = 0; position < simulation->dataSets.size(); ++position) {
            const SDataSet* dataSet = simulation->dataSets[position].get();
            if (std::find(shown.begin(), shown.end(), dataSet) == shown.end()) {
                continue;
            }
            for (const std::string& name : names) {
                if (const kinovo::PlotVariable* variable = kinovo::FindPlotVariable(variables, name)) {
                    picture.curves.push_back(CurveFor(*dataSet, position, *variable, colour++, shown.size() > 1));
                    // Kept between refreshes, so only samples not yet folded are looked at.
                    kinovo::PlotExtent& extent = extents[{dataSet, name}];
                    kinovo::FoldExtent(*picture.curves.back().source, extent);
                    drawnExtents.push_back(extent);
                }
            }
        }
        // Comes before RangeOf, so the fitted range takes in the difference curves too.
        AddDifferenceCurves(picture, names, colour, drawnExtents);
        picture.cursorTime = CursorTime();
        picture.eventTimes = EventTimes();
        if (followRun) {
            range = kinovo::RangeOf(drawnExtents);
        }
    } else if (followRun) {
        range = kinovo::PlotRange();
    }
    picture.range = range;
    canvas->SetPicture(std::move(picture));
}

bool CQuorvaPlotView::IsAlive(const SDataSet* dataSet) const
{
    // Compares addresses only and never reads through the pointer, so it may be asked about a
    // deleted DataSet.
    const SSimulation* simulation = document.Simulation();
    return simulation != nullptr && std::any_of(simulation->dataSets.begin(), simulation->dataSets.end(),
                                                [&](const auto& owned) { return owned.get() == dataSet; });
}

// Runs at the start of a paint, for DataSets deleted without a hint. The refresh replaces
// `drawnDataSets` with living ones, so the next paint finds nothing to do; an empty list passes as
// well.
void CQuorvaPlotView::DropDeletedDataSets()
{
    if (!std::all_of(drawnDataSets.begin(), drawnDataSets.end(), [this](const SDataSet* drawn) { return IsAlive(drawn); })) {
        RebuildDataSets();
        Refresh();
    }
}

std::optional<double> CQuorvaPlotView::CursorTime() const
{
    const SDataSet* current = document.CurrentDataSet();
    if (current == nullptr || current->rows.empty()) {
        return std::nullopt;
    }
    // The index may lie past the last row, for instance 500 when the run has only 100 rows; the
    // cursor then stands at row 99.
    const std::size_t row = std::min<std::size_t>(static_cast<std::size_t>(document.timeIndex), current->rows.size() - 1);
    return current->rows[row][0];
}

namespace {

// Samples that the curve owns: the times and the differences of one column.
class OwnedPlotSource final : public kinovo::PlotSource {
public:
    OwnedPlotSource(std::vector<double> times, std::vector<double> values)
        : times(std::move(times)), values(std::move(values))
    {
    }
    std::size_t Count() const override { return std::min(times.size(), values.size()); }
    void Read(std::size_t first, std::size_t count, double* t, double* v) const override
    {
        std::copy_n(times.begin() + static_cast<std::ptrdiff_t>(first), count, t);
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(first), count, v);
    }

private:
    std::vector<double> times;
    std::vector<double> values;
};

} // namespace

void CQuorvaPlotView::SetDifferenceShown(bool shown)
{
    showDifference = shown;
    Refresh();
}

// Adds nothing unless the difference is switched on and both DataSets exist. The current DataSet
// is used whether or not it is ticked, and `colour` goes on from the curves before.
void CQuorvaPlotView::AddDifferenceCurves(kinovo::PlotPicture& picture, const std::vector<std::string>& names,
                                          std::size_t& colour, std::vector<kinovo::PlotExtent>& drawnExtents)
{
    const SDataSet* current = document.CurrentDataSet();
    const SDataSet* reference = document.ReferenceDataSet();
    if (!showDifference || current == nullptr || reference == nullptr) {
        return;
    }
    std::vector<double> times(current->rows.size());
    for (std::size_t j = 0; j < times.size(); ++j) {
        times[j] = current->rows[j][0];
    }
    for (const std::string& name : names) {
        const kinovo::PlotVariable* variable = kinovo::FindPlotVariable(variables, name);
        if (variable == nullptr || variable->kind != kinovo::PlotVariableKind::State) {
            continue;
        }
        kinovo::PlotCurve curve;
        curve.label = QString::fromStdString(name) +
                      QString(" \u2212 DataSet %1").arg(document.ReferencePosition() + 1);
        curve.colour = kinovo::CurveColour(colour++);
        curve.source =
            std::make_shared<OwnedPlotSource>(times, kinovo::DifferenceColumn(*current, *reference, variable->index));
        kinovo::PlotExtent extent;
        kinovo::FoldExtent(*curve.source, extent);
        drawnExtents.push_back(extent);
        picture.curves.push_back(std::move(curve));
    }
}

std::vector<double> CQuorvaPlotView::EventTimes() const
{
    std::vector<double> times;
    if (const SDataSet* current = document.CurrentDataSet()) {
        for (const SRunEvent& record : current->events.Records()) {
            times.push_back(record.time);
        }
    }
    return times;
}

void CQuorvaPlotView::MoveCursorTo(double t)
{
    const SDataSet* current = document.CurrentDataSet();
    if (current == nullptr || current->rows.empty() || document.Playing()) {
        return;
    }
    // The rows' times only grow: the first row at or after t, or the one before it.
    std::size_t low = 0;
    std::size_t high = current->rows.size() - 1;
    // Keeps the wanted row within low … high. With times 0, 1, 2, 3 and t = 1.4 the middle row 1
    // is too early, so low is 2; row 2 is not, so high is 2 and the loop ends. A t past the end
    // stops at the last row.
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (current->rows[middle][0] < t) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Picks the nearer neighbour: 1.4 lies 0.4 after row 1 and 0.6 before row 2, so row 1 wins. A
    // tie keeps the later row.
    if (low > 0 && t - current->rows[low - 1][0] < current->rows[low][0] - t) {
        --low;
    }
    // Capped at the largest int, so the conversion cannot overflow.
    document.SetTimeIndex(static_cast<int>(std::min<std::size_t>(low, 0x7fffffff)));
}

void CQuorvaPlotView::UpdateCursor()
{
    kinovo::PlotPicture picture = canvas->Picture();
    picture.cursorTime = CursorTime();
    canvas->SetPicture(std::move(picture));
}

void CQuorvaPlotView::FitToRun()
{
    // Clearing the zoom flag as well lets the next run be followed too.
    followRun = true;
    zoomedSinceRun = false;
    Refresh();
}

// Called for zooms and drags. The samples are the same, so a copy of the picture with the new
// range will do.
void CQuorvaPlotView::SetRange(const kinovo::PlotRange& newRange)
{
    followRun = false;
    zoomedSinceRun = true;
    range = newRange;
    kinovo::PlotPicture picture = canvas->Picture();
    picture.range = range;
    canvas->SetPicture(std::move(picture));
}

bool CQuorvaPlotView::Export(const QString& path, QString& error) const
{
    return kinovo::ExportPlot(canvas->Picture(), canvas->size(), path, error);
}

void CQuorvaPlotView::ShowContextMenu(const QPoint& globalPosition)
{
    QMenu menu(this);
    menu.addAction("Fit to run", this, &CQuorvaPlotView::FitToRun);
    QAction* difference = menu.addAction("Difference to Reference");
    difference->setCheckable(true);
    // Set before the connection below, so opening the menu does not fire `toggled` and refresh.
    difference->setChecked(showDifference);
    difference->setEnabled(document.ReferenceDataSet() != nullptr);
    connect(difference, &QAction::toggled, this, &CQuorvaPlotView::SetDifferenceShown);
    menu.addSeparator();
    menu.addAction("Export PNG...", this, [this] { ExportWithDialog("PNG images (*.png)", ".png"); });
    menu.addAction("Export SVG...", this, [this] { ExportWithDialog("SVG drawings (*.svg)", ".svg"); });
    menu.exec(globalPosition);
}

void CQuorvaPlotView::ExportWithDialog(const QString& filter, const QString& suffix)
{
    QString path = QFileDialog::getSaveFileName(this, "Export Plot", QString(), filter);
    if (path.isEmpty()) {
        return;
    }
    // ExportPlot picks the format by the extension, so the chosen one is added when missing: "run"
    // becomes "run.svg", while "run.SVG" stays.
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) {
        path += suffix;
    }
    QString error;
    if (!Export(path, error)) {
        QMessageBox::warning(this, "Export Plot", "Cannot write '" + path + "': " + error);
    }
}
