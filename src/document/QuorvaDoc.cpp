/*
 * Holds the loaded simulation and its geometry model and moves a time cursor through the rows a
 * run has produced. A load creates the simulation, then the table of named numbers, then the
 * controller; geometry can be parsed only after that, because it is parsed against those numbers,
 * and it is unloaded before them. Cursor moves go through SetTimeIndex, which selects a row,
 * recomputes the outputs, copies them into the numbers and tells the views. Runs continue from the
 * last row of the current data set, and their notices come back through OnRunNotice. During
 * playback OnIdle steps the same cursor and may also pose the scene between two rows.
 */
#include "document/QuorvaDoc.h"

#include "document/ControllerRelay.h"
#include "document/GeometryMeshes.h"
#include "document/LibraryTrust.h"
#include "document/NumberText.h"
#include "document/SettingsStore.h"
#include "equations/SimulationDyn.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SParser.h"
#include "simulation/OdeController.h"
#include "simulation/SimulationDLL.h"
#include "simulation/SimulationFMU.h"
#include "support/Log.h"
#include "support/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <span>

namespace {

using kinovo::SettingAsNumber;
using kinovo::TruncateToInt;

// Column 0 of a row is its time; the state values follow from column 1. The row must exist, since
// nothing is checked here.
double RowTime(const SDataSet& dataSet, std::size_t row)
{
    return dataSet.rows[row][0];
}

} // namespace

CQuorvaDoc::CQuorvaDoc(DocumentHost& host) : host(host)
{
    numberFormat = kinovo::NumberFormatFor(host.Settings().ReadInt("Settings", "Precision"));
    smoothRealtime = host.Settings().ReadInt("Settings", "SmoothRealtime") != 0;
}

// Geometry goes first, as its scene and numbers depend on what UnloadSimulation destroys. Both
// calls use the host, so the host must outlive the document.
CQuorvaDoc::~CQuorvaDoc()
{
    UnloadGeometry();
    UnloadSimulation();
}

// ---- views ------------------------------------------------------------------------------

void CQuorvaDoc::AddView(DocumentView* view)
{
    // A view added twice is kept once, so it is told once per update.
    if (std::find(views.begin(), views.end(), view) == views.end()) {
        views.push_back(view);
    }
}

void CQuorvaDoc::RemoveView(DocumentView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void CQuorvaDoc::UpdateAllViews(int hint)
{
    // A view may remove itself while being told.
    const std::vector<DocumentView*> current = views;
    // The loop runs over the copy, while the live list decides whether a view is still called.
    // This also covers a view that removes another one; a view added during the round is first
    // told in the next.
    for (DocumentView* view : current) {
        if (std::find(views.begin(), views.end(), view) != views.end()) {
            view->OnUpdate(*this, hint);
        }
    }
}

// ---- state queries ----------------------------------------------------------------------

SDataSet* CQuorvaDoc::CurrentDataSet() const
{
    return simulation ? simulation->CurrentDataSet() : nullptr;
}

int CQuorvaDoc::RowCount() const
{
    const SDataSet* dataSet = CurrentDataSet();
    // Capped at the largest 32-bit int, because cursor and slider work with int rows.
    return dataSet ? static_cast<int>(std::min<std::size_t>(dataSet->rows.size(), 0x7fffffff)) : 0;
}

// Also false when there is no controller, so StartRun does nothing without a simulation.
bool CQuorvaDoc::ControllerIdle() const
{
    return controller && controller->State() == SOdeState::Idle;
}

// ---- loading and unloading --------------------------------------------------------------

bool CQuorvaDoc::LoadSimulation(const std::string& path, const std::string& extension)
{
    // The new file is read completely before anything old is released, so a failed read leaves the
    // loaded simulation and its geometry untouched.
    std::shared_ptr<SSimulation> created = ReadSimulation(path, extension);
    if (!created) {
        if (simulation) {
            kinovo::LogLine("The simulation was not loaded; " + simulationPath + " stays loaded.");
        } else {
            // Nothing to keep: the path names the file tried, so that a project saved
            // now still names its simulation.
            simulationPath = path;
            UnloadSimulation();
        }
        return false;
    }
    // Geometry was parsed against numberHandler, which UnloadSimulation destroys, so it has to be
    // unloaded first.
    if (simulation) {
        UnloadGeometry();
        UnloadSimulation();
    }
    simulation = std::move(created);
    CreateVariableTable();
    CreateController();
    simulationPath = path;
    FillVariableCombo();
    WatchLoadedFiles();
    return true;
}

// Picks the reader by extension, which is compared as given, and returns null after an unknown
// type or a failed Load. The caller's members are not changed here.
std::shared_ptr<SSimulation> CQuorvaDoc::ReadSimulation(const std::string& path, const std::string& extension)
{
    std::shared_ptr<SSimulation> created;
    if (extension == "fmu") {
        created = std::make_shared<SSimulationFMU>();
    } else if (kinovo::IsModelLibraryExtension(extension)) {
        created = std::make_shared<SSimulationDLL>();
    } else if (extension == "dyn") {
        // The optional source may hand over a ready simulation for this path; it is returned
        // without a Load. When it gives null, the file is read the usual way.
        if (simulationSource) {
            if (std::shared_ptr<SSimulation> shared = simulationSource(path)) {
                kinovo::LogLine("Loading Simulation " + path);
                return shared;
            }
        }
        created = std::make_shared<SSimulationDyn>();
    } else {
        kinovo::LogLine("Unknown Simulation file type " + path);
        return nullptr;
    }
    kinovo::LogLine("Loading Simulation " + path);
    if (!created->Load(path)) {
        return nullptr;
    }
    return created;
}

// The order of the entries is a contract: parameters, states, insigs, anims, each in the order of
// its name list. SimulationValues builds its result in the same order, and the two are matched by
// position only, so a change here needs the same change there.
void CQuorvaDoc::CreateVariableTable()
{
    variableTable.clear();
    numberHandler = std::make_unique<SNumberHandler>();
    for (const std::vector<std::string>* names :
         {&simulation->paramNames, &simulation->stateNames, &simulation->insigNames, &simulation->animNames}) {
        for (const std::string& name : *names) {
            auto* number = new SAnimatedNumber(name);
            numberHandler->Register(number);
            numberHandler->Adopt(number);
            variableTable.push_back({number, 0.0});
        }
    }
    // A separate flag, because a simulation without any names leaves the table empty and geometry
    // may still be loaded for it.
    hasVariableTable = true;
}

void CQuorvaDoc::DestroyVariableTable()
{
    // The entries hold bare pointers to numbers registered with the handler, so they are dropped
    // before the handler is.
    variableTable.clear();
    hasVariableTable = false;
    numberHandler.reset();
}

void CQuorvaDoc::CreateController()
{
    // The controller gets a bare pointer to the relay, so the relay is made first here and
    // released last in UnloadSimulation. The controller is fully set up before its thread starts.
    relay = std::make_unique<kinovo::ControllerRelay>(host);
    controller = std::make_unique<SOdeController>(simulation);
    controller->SetNotifyWindow(relay.get());
    // The value the Solver Settings dialog shows is the one in force.
    controller->SetMinStep(minStep);
    if (runsOnCallingThread) {
        controller->RunOnCallingThread();
    } else {
        controller->StartThread();
    }
}

void CQuorvaDoc::FillVariableCombo()
{
    host.ResetVariableCombo();
    const std::vector<std::string>& names = simulation->stateNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The time state is left out, so each item carries its index in stateNames rather than its
        // place in the list: names x, t, v give the items x with 0 and v with 2.
        if (names[i] != "t") {
            host.AddVariableComboItem(names[i], static_cast<int>(i));
        }
    }
    host.SelectFirstVariableComboItem();
}

bool CQuorvaDoc::LoadGeometry(const std::string& path)
{
    // Parsing needs the numbers of a loaded simulation. Without them only the path is kept and any
    // geometry is dropped.
    if (!simulation || !hasVariableTable) {
        geometryPath = path;
        UnloadGeometry();
        return false;
    }
    kinovo::LogLine("Loading Geometry " + path);
    std::unique_ptr<SModule> parsed = ParseGeometry(path);
    if (!parsed) {
        host.Beep();
        // As with a simulation, a failed load keeps the old model and its path; the new path is
        // recorded only when there was no model to keep.
        if (geometry) {
            kinovo::LogLine("The geometry was not loaded; " + geometryPath + " stays loaded.");
        } else {
            geometryPath = path;
        }
        return false;
    }
    InstallGeometry(std::move(parsed), path);
    return true;
}

// The model of the geometry file, or null after a log line that says why not.
std::unique_ptr<SModule> CQuorvaDoc::ParseGeometry(const std::string& path)
{
    if (const std::string reason = kinovo::NotRegularFileReason(path); !reason.empty()) {
        kinovo::LogLine(path + ": the geometry file cannot be opened: " + reason);
        return nullptr;
    }
    std::ifstream in(path);
    if (!in) {
        kinovo::LogLine(path + ": the geometry file cannot be opened: " + std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<SModule> parsed;
    try {
        SParser parser(in, path);
        if (parser.Parse(parsed, *numberHandler) != 0) {
            // A failed parse may leave a partial model, which must not reach the caller. The
            // general message below is written only if the parser has not already logged its own.
            parsed.reset();
            if (!parser.WroteMessage()) {
                kinovo::LogLine(path + "(" + std::to_string(parser.Line()) + ") : " +
                                (parser.BeganWithModule() ? "the geometry file ends before its module is complete"
                                                          : "a geometry file begins with the word \"module\""));
            }
        } else {
            kinovo::ReadMeshFiles(*parsed, path);
        }
    } catch (const std::bad_alloc&) {
        // Reached from the parser as well as from reading the meshes. The whole model is given up,
        // so LoadGeometry treats it like any other failed file.
        kinovo::LogLine(path + ": the geometry file cannot be read: " + kinovo::texts::doesNotFitIntoMemory);
        parsed.reset();
    }
    return parsed;
}

void CQuorvaDoc::InstallGeometry(std::unique_ptr<SModule> parsed, const std::string& path)
{
    if (geometry) {
        host.BuildScene(nullptr);  // the scene refers to the old model's values
    }
    // This assignment destroys the old model, which is why the scene was emptied above and is
    // built anew only afterwards.
    geometry = std::move(parsed);
    geometryPath = path;
    host.BuildScene(geometry.get());
    SettingsStore& settings = host.Settings();
    host.SetSceneFrustum(SettingAsNumber(settings.ReadText("GLSettings", "front")),
                         SettingAsNumber(settings.ReadText("GLSettings", "back")),
                         SettingAsNumber(settings.ReadText("GLSettings", "fieldofview")));
    WatchLoadedFiles();
}

void CQuorvaDoc::UnloadSimulation()
{
    // Works with nothing loaded too; LoadSimulation uses it that way after a failed first load. It
    // does not touch geometry, so callers unload that before.
    clock.Stop();
    referenceDataSet = nullptr;
    timeIndex = 0.0f;
    host.ResetVariableCombo();
    if (controller) {
        // The controller shares ownership of the simulation and points to the relay, so it is
        // ended and released before either of them.
        controller->Kill();
        controller.reset();
    }
    relay.reset();
    DestroyVariableTable();
    if (simulation) {
        // The pointer is emptied before the views are told, so a view that asks for CurrentDataSet
        // during the update gets null.
        simulation.reset();
        UpdateAllViews(HintSimulationUnloaded);
    }
    pendingFileChanges.clear();
    WatchLoadedFiles();
}

void CQuorvaDoc::UnloadGeometry()
{
    clock.Stop();
    if (geometry) {
        // The scene refers to the model's values: clear it before the model goes.
        host.BuildScene(nullptr);
        geometry.reset();
        UpdateAllViews(HintGeometryUnloaded);
        WatchLoadedFiles();
    }
}

// ---- values at the time cursor ----------------------------------------------------------

void CQuorvaDoc::UpdateVariables()
{
    // Expects the simulation to be set to the wanted row already; it only recomputes the outputs
    // there and passes them on.
    if (!simulation) {
        return;
    }
    simulation->ComputeOutputs();
    CopyValuesToVariables();
}

// Shows the values at any time without moving timeIndex or the slider; the next SetTimeIndex
// brings back the values of a row.
bool CQuorvaDoc::PoseAtTime(double time)
{
    if (!InterpolateAt(time)) {
        return false;
    }
    CopyValuesToVariables();
    return true;
}

// Leaves the values for `time` in the simulation's own state, insig and anim vectors, with its
// index on the earlier row. Times outside the data take the first or last row. Rows must be in
// ascending order of time, and equal times are allowed.
bool CQuorvaDoc::InterpolateAt(double time)
{
    const SDataSet* dataSet = CurrentDataSet();
    if (!simulation || dataSet == nullptr || dataSet->rows.empty()) {
        return false;
    }
    const std::size_t rows = dataSet->rows.size();
    // The last row at or before `time`: of rows with equal times, the later one.
    std::size_t low = 0;
    // Binary search for the first row later than `time`. With row times 0, 1, 1, 2 and time 1, row
    // 2 is tried first and low becomes 3; row 3 is too late, so low stays 3 and `before` becomes
    // 2, the second of the equal rows.
    for (std::size_t count = rows; count > 0;) {
        const std::size_t half = count / 2;
        if (RowTime(*dataSet, low + half) <= time) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // low is 0 when `time` lies before the first row; the test below then takes row 0 unblended.
    const std::size_t before = low == 0 ? 0 : low - 1;
    const double t0 = RowTime(*dataSet, before);
    if (before + 1 >= rows || time <= t0) {
        simulation->SetTimeIndex(static_cast<int>(before));
        simulation->ComputeOutputs();
        return true;
    }
    const double t1 = RowTime(*dataSet, before + 1);
    // The search guarantees that t1 lies after `time`, and the test above that t0 lies before it,
    // so the divisor is positive. For t0 = 0.10, t1 = 0.15 and time 0.12 the weight is 0.4.
    const double w = (time - t0) / (t1 - t0);
    // The later row is computed first and copied, because going back to the earlier row overwrites
    // these vectors. The earlier row's values then stay in place and are blended there.
    simulation->SetTimeIndex(static_cast<int>(before + 1));
    simulation->ComputeOutputs();
    const std::vector<double> state1 = simulation->state;
    const std::vector<double> insig1 = simulation->insig;
    const std::vector<double> anim1 = simulation->anim;
    simulation->SetTimeIndex(static_cast<int>(before));
    simulation->ComputeOutputs();
    auto blend = [w](std::vector<double>& values, const std::vector<double>& later) {
        for (std::size_t i = 0; i < values.size() && i < later.size(); ++i) {
            values[i] += w * (later[i] - values[i]);
        }
    };
    blend(simulation->state, state1);
    blend(simulation->insig, insig1);
    blend(simulation->anim, anim1);
    return true;
}

std::optional<double> CQuorvaDoc::SmoothPoseTime(std::uint32_t nowMs) const
{
    // In-between poses exist only for realtime playback; at other speeds elapsed milliseconds do
    // not equal simulated time.
    if (!smoothRealtime || !clock.Playing() || clock.Speed() != PlaybackClock::Realtime) {
        return std::nullopt;
    }
    const SDataSet* dataSet = CurrentDataSet();
    const std::size_t row = static_cast<std::size_t>(timeIndex);
    if (dataSet == nullptr || row + 1 >= dataSet->rows.size()) {
        return std::nullopt;
    }
    const double t0 = RowTime(*dataSet, row);
    const double t1 = RowTime(*dataSet, row + 1);
    // An event ends a segment with two rows at one time, or changes the discrete state:
    // the motion is not continuous there.
    if (!(t1 > t0) || dataSet->discStates[row] != dataSet->discStates[row + 1]) {
        return std::nullopt;
    }
    const double elapsed = static_cast<double>(nowMs - clock.LastTickMs()) / 1000.0;
    // Never runs past the next row, even when its tick is late: with t0 = 2.00, t1 = 2.05 and 80
    // ms elapsed the result is 2.05, not 2.08.
    return std::min(t0 + elapsed, t1);
}

void CQuorvaDoc::PoseBetweenRows(double time)
{
    if (!InterpolateAt(time)) {
        return;
    }
    // The blended values are taken out before the simulation is set back below.
    const std::vector<double> values = SimulationValues();
    for (std::size_t entry = 0; entry < variableTable.size(); ++entry) {
        // Only the numbers move; the `value` field of the table keeps the cursor's row, unlike in
        // CopyValuesQuietly.
        variableTable[entry].number->SetValue(values[entry]);
    }
    // What the other views read stays the cursor's row.
    simulation->SetTimeIndex(static_cast<int>(timeIndex));
    simulation->ComputeOutputs();
    UpdateAllViews(HintPosedBetweenRows);
}

void CQuorvaDoc::SetFollowedBody(const std::string& fullName)
{
    followedBody = fullName;
    UpdateAllViews(HintValuesChanged);
}

// Poses at a row but leaves timeIndex and the slider alone. Returns false, with the numbers
// unchanged, when the simulation refuses the row.
bool CQuorvaDoc::PoseAtRow(int row)
{
    if (!simulation || !simulation->SetTimeIndex(row)) {
        return false;
    }
    UpdateVariables();
    return true;
}

// Returns exactly one value per table entry, in the order of CreateVariableTable; callers index
// the result without a check of their own.
std::vector<double> CQuorvaDoc::SimulationValues() const
{
    std::vector<double> values;
    values.reserve(variableTable.size());
    auto append = [&](const std::vector<double>& source, std::size_t expected) {
        // params may hold another count after a DataSet with other parameters was shown;
        // never copy past either side.
        for (std::size_t i = 0; i < expected && values.size() < variableTable.size(); ++i) {
            // Each block fills its full count, so the blocks after it stay aligned. With three
            // parameter names but two values, entry 2 becomes 0.0 and the first state still lands
            // on entry 3; surplus values are ignored.
            values.push_back(i < source.size() ? source[i] : 0.0);
        }
    };
    append(simulation->params, simulation->paramNames.size());
    append(simulation->state, simulation->stateNames.size());
    append(simulation->insig, simulation->insigNames.size());
    append(simulation->anim, simulation->animNames.size());
    values.resize(variableTable.size(), 0.0);
    return values;
}

void CQuorvaDoc::CopyValuesToVariables()
{
    CopyValuesQuietly();
    UpdateAllViews(HintValuesChanged);
}

// Updates table and numbers without telling the views, for callers that send the update
// themselves.
void CQuorvaDoc::CopyValuesQuietly()
{
    const std::vector<double> values = SimulationValues();
    for (std::size_t entry = 0; entry < variableTable.size(); ++entry) {
        variableTable[entry].value = values[entry];
        variableTable[entry].number->SetValue(values[entry]);
    }
}

void CQuorvaDoc::SetCurrentDataSet(std::size_t position)
{
    if (!simulation || position >= simulation->dataSets.size()) {
        return;
    }
    // The old cursor may lie beyond the end of the new data set, so it is reset before the switch.
    timeIndex = 0.0f;
    simulation->SetCurrentDataSet(position);
    const SDataSet& dataSet = *simulation->dataSets[position];
    const std::size_t rows = dataSet.rows.size();
    int maximum = 0;
    if (rows >= 2) {
        const double span = RowTime(dataSet, rows - 1) - RowTime(dataSet, 0);
        // Rows with equal times give no usable step; keep the one in force.
        if (const double spacing = kinovo::RowSpacing(dataSet); spacing > 0.0) {
            timeStep = spacing;
        }
        // The slider moves over rows: an end row off the grid (or an event's row) must
        // stay in reach.
        const int lastRow = static_cast<int>(std::min<std::size_t>(rows - 1, 0x7fffffff));
        // With rows at 0, 0.25, 0.5, 0.5, 0.75 and 1 and a step of 0.25, the span gives 4 but the
        // last row is 5, so the maximum is 5.
        maximum = std::max(TruncateToInt(span / timeStep), lastRow);
    } else {
        // With fewer than two rows the slider shows the planned length instead: the defaults of 10
        // and 0.05 give 200.
        maximum = TruncateToInt(totalTime / timeStep);
    }
    host.SetSliderRange(0, maximum);
    host.SetSliderSelection(0, static_cast<int>(std::min<std::size_t>(rows, 0x7fffffff)));
    UpdateSliderMarks(true);
    // Does nothing for a data set without rows, so the views are told separately below.
    SetTimeIndex(0);
    UpdateAllViews(HintRowsChanged);
}

float CQuorvaDoc::SetTimeIndex(int index)
{
    // Without rows the cursor stays as it is and edited values are kept. Otherwise timeIndex is
    // clamped to the existing rows, which the return value reflects.
    const int rows = RowCount();
    if (!simulation || rows == 0) {
        return timeIndex;
    }
    valuesEdited = false;
    if (index < 0) {
        timeIndex = 0.0f;
    } else if (index >= rows) {
        timeIndex = static_cast<float>(rows - 1);
    } else {
        timeIndex = static_cast<float>(index);
    }
    // The simulation must be on the new row before UpdateVariables at the end computes outputs
    // from it.
    simulation->SetTimeIndex(index);
    if (clock.Playing()) {
        host.SetTimePane(StatusText());
    }
    host.SetSliderPosition(static_cast<int>(timeIndex));
    host.RedrawSlider();
    UpdateVariables();
    return timeIndex;
}

std::string CQuorvaDoc::FormatNumber(double value) const
{
    return kinovo::FormatWith(numberFormat, value);
}

std::string CQuorvaDoc::StatusText() const
{
    const SDataSet* dataSet = CurrentDataSet();
    if (dataSet == nullptr || dataSet->rows.empty()) {
        return std::string();
    }
    const std::size_t rows = dataSet->rows.size();
    // The result holds the first, cursor and last times; the cap keeps the cursor readable if the
    // data set has fewer rows than timeIndex suggests.
    const std::size_t cursor = std::min<std::size_t>(static_cast<std::size_t>(timeIndex), rows - 1);
    return FormatNumber(RowTime(*dataSet, 0)) + " : " + FormatNumber(RowTime(*dataSet, cursor)) + " : " +
           FormatNumber(RowTime(*dataSet, rows - 1));
}

void CQuorvaDoc::SetPrecision(int digits)
{
    numberFormat = kinovo::NumberFormatFor(digits);
    UpdateAllViews(HintRowsChanged);
    UpdateAllViews(HintValuesChanged);
}

// ---- runs -------------------------------------------------------------------------------

void CQuorvaDoc::StartRun()
{
    // One run at a time: a request during a run is dropped, not queued.
    if (!ControllerIdle()) {
        return;
    }
    SDataSet* dataSet = CurrentDataSet();
    if (dataSet == nullptr || dataSet->rows.empty()) {
        return;
    }
    // A run continues the data set. Its last row supplies start time, state and discrete state, so
    // at least one row must exist.
    const std::size_t last = dataSet->rows.size() - 1;
    const double* lastRow = dataSet->rows[last];
    const double tLast = lastRow[0];
    // totalTime is the length added by this run, not the end time: a last row at 10 and a
    // totalTime of 10 give a run to 20.
    controller->SetTimes(tLast, dataSet->dt, tLast + totalTime);
    controller->SetTarget(dataSet);
    controller->SetParams(std::span<const double>(dataSet->params));
    // Skips the time in column 0, so a columnCount of 5 passes four state values.
    controller->SetInitialState(
        std::span<const double>(lastRow + 1, static_cast<std::size_t>(dataSet->columnCount > 0 ? dataSet->columnCount - 1 : 0)));
    controller->SetDiscState(dataSet->discStates[last]);
    // Makes room for the earlier rows and the coming ones: from 0 to 20 with a dt of 0.05 is 400.
    // OnRunEnded sets the range again from the rows that were produced.
    host.SetSliderRange(0, TruncateToInt((tLast + totalTime - RowTime(*dataSet, 0)) / dataSet->dt));
    host.SetSliderPosition(static_cast<int>(timeIndex));
    SetModifiedFlag();
    controller->Run();
}

void CQuorvaDoc::OnRowsAdded(int rowCount)
{
    if (!simulation) {
        return;
    }
    // The count comes with the notice, while the current data set may hold fewer rows; the smaller
    // one is used.
    host.SetSliderSelection(0, std::min(rowCount, RowCount()));
    UpdateSliderMarks(false);
    host.RedrawSlider();
    simulation->UpdateRanges();
    UpdateAllViews(HintRowsAdded);
}

void CQuorvaDoc::OnRunEnded()
{
    if (!simulation) {
        return;
    }
    const SDataSet* dataSet = CurrentDataSet();
    const std::size_t rows = dataSet ? dataSet->rows.size() : 0;
    // A run may end before its planned time, so the range is derived from the rows present; fewer
    // than two leave it at 0.
    int maximum = 0;
    if (rows >= 2) {
        const double span = RowTime(*dataSet, rows - 1) - RowTime(*dataSet, 0);
        maximum = TruncateToInt(span / (span / static_cast<double>(rows - 1)));
    }
    host.SetSliderRange(0, maximum);
    UpdateSliderMarks(false);
    host.RedrawSlider();
}

void CQuorvaDoc::OnRunNotice(RunNotice notice, int rowCount)
{
    // A notice may still arrive after the simulation was unloaded; it is ignored.
    if (!simulation) {
        return;
    }
    switch (notice) {
    case RunNotice::RowAdded:
        OnRowsAdded(rowCount);
        break;
    case RunNotice::RunFinished:
    case RunNotice::RunStopped:
        OnRunEnded();
        break;
    case RunNotice::StepTooSmall:
        OnRunEnded();
        kinovo::LogLine(kinovo::texts::stepTooSmall);
        break;
    }
    // Every run ends with RunFinished: files that changed meanwhile are taken in now.
    if (notice == RunNotice::RunFinished) {
        FinishAccuracyCheck();
        std::vector<std::string> changes;
        // The member is emptied before the loop, so paths that are added, or a list that is
        // cleared, while a change is handled do not disturb the iteration.
        changes.swap(pendingFileChanges);
        for (const std::string& path : changes) {
            OnFileChanged(path);
        }
    }
}

// ---- playback ---------------------------------------------------------------------------

void CQuorvaDoc::Tick()
{
    const int rows = RowCount();
    if (!simulation || rows == 0) {
        return;
    }
    const int next = PlaybackClock::NextRow(static_cast<int>(timeIndex), rows, clock.Speed());
    timeIndex = static_cast<float>(next);
    SetTimeIndex(next);
}

// The result tells the caller whether to keep calling: true as long as playback goes on.
bool CQuorvaDoc::OnIdle()
{
    if (!clock.Playing()) {
        return false;
    }
    const std::uint32_t now = host.MillisecondClock();
    // A due tick takes precedence over an in-between pose. It also sets lastPoseMs, so the first
    // pose after it waits a full display frame; a frame time of 0 from the host counts as 1 ms.
    if (clock.Due(now)) {
        Tick();
        lastPoseMs = now;
    } else if (const std::optional<double> time = SmoothPoseTime(now);
               time && now - lastPoseMs >= static_cast<std::uint32_t>(std::max(host.DisplayFrameMs(), 1))) {
        lastPoseMs = now;
        PoseBetweenRows(*time);
    }
    // Asked again rather than assumed, because the views told above may have stopped playback.
    return clock.Playing();
}

void CQuorvaDoc::OnPlay()
{
    const SDataSet* dataSet = CurrentDataSet();
    clock.Play(dataSet ? dataSet->dt : 0.0);
}

void CQuorvaDoc::OnStopPlayback()
{
    clock.Stop();
}

void CQuorvaDoc::OnGotoBeginning()
{
    SetTimeIndex(0);
}

void CQuorvaDoc::OnStepBackward()
{
    SetTimeIndex(static_cast<int>(timeIndex) - 1);
}

void CQuorvaDoc::OnStepForward()
{
    SetTimeIndex(static_cast<int>(timeIndex) + 1);
}

void CQuorvaDoc::OnGotoEnd()
{
    // Without rows this passes -1, but SetTimeIndex returns before using it.
    SetTimeIndex(RowCount() - 1);
}

void CQuorvaDoc::OnPlaybackSpeed(int speed)
{
    const SDataSet* dataSet = CurrentDataSet();
    // The document counts as modified only when the clock reports that it took the speed.
    if (clock.SetSpeed(speed, dataSet ? dataSet->dt : 0.0)) {
        SetModifiedFlag();
    }
}

void CQuorvaDoc::OnPlaybackSlider(int scrollCode, int sliderPosition, int thumbPosition)
{
    switch (scrollCode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
        SetTimeIndex(sliderPosition);
        break;
    case 5:
        // Code 5 alone uses the thumb position argument; the codes above use the slider position,
        // and unlisted ones leave the cursor where it is.
        SetTimeIndex(thumbPosition);
        break;
    default:
        break;
    }
}

bool CQuorvaDoc::CanPlay() const
{
    // Playback needs a second row to move to. The handlers do not ask these Can... queries
    // themselves, so the caller has to.
    return simulation && RowCount() >= 2 && !clock.Playing();
}

bool CQuorvaDoc::CanStopPlayback() const
{
    return simulation && clock.Playing();
}

bool CQuorvaDoc::CanStepBackward() const
{
    return simulation && !clock.Playing() && RowCount() >= 1 && timeIndex > 0.0f;
}

bool CQuorvaDoc::CanStepForward() const
{
    // With five rows the last step forward starts at row 3; on row 4 this is false.
    return simulation && !clock.Playing() && RowCount() >= 1 && timeIndex < static_cast<float>(RowCount() - 1);
}

bool CQuorvaDoc::CanUsePlaybackSlider() const
{
    return simulation && RowCount() >= 1 && !clock.Playing();
}

// ---- new, close -------------------------------------------------------------------------

void CQuorvaDoc::ResetToDefaults()
{
    // Resets the run settings and the cursor only; paths, precision and loaded files are handled
    // by DeleteContents.
    timeStep = 0.05;
    totalTime = 10.0;
    minStep = 1e-8;
    timeIndex = 0.0f;
    clock.Reset();
    valuesEdited = false;
}

void CQuorvaDoc::DeleteContents()
{
    if (controller) {
        // A run in progress is stopped before the data it works on is taken apart.
        controller->Stop();
    }
    UnloadGeometry();
    UnloadSimulation();
    followedBody.clear();
    // SetPrecision does not write to the settings, so reading them again discards a precision
    // chosen for this document only.
    SetPrecision(host.Settings().ReadInt("Settings", "Precision"));
    ResetToDefaults();
    simulationPath.clear();
    geometryPath.clear();
    unusedRunPart.reset();
    accuracyCheck.reset();
    lastAccuracyReport.reset();
    // Cleared after the unloading and resetting above. pathName is left to the callers, which
    // clear it themselves.
    modified = false;
    kinovo::LogWrite("\f");
}

bool CQuorvaDoc::OnNewDocument()
{
    kinovo::LogWrite("\f");
    DeleteContents();
    pathName.clear();
    return true;
}

void CQuorvaDoc::OnCloseDocument()
{
    // DeleteContents does not reset the slider itself, so selection, marks and position are
    // cleared here.
    host.SetSliderSelection(0, 0);
    host.SetSliderMarks({});
    markedDataSet = nullptr;
    host.SetSliderPosition(0);
    DeleteContents();
    pathName.clear();
}
