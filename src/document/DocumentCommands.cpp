// The File and Simulation menu commands of the document, and their enabling rules.

#include "document/AtomicFile.h"
#include "document/LibraryTrust.h"
#include "document/MatFile.h"
#include "document/ProjectPaths.h"
#include "document/QuorvaDoc.h"
#include "document/SettingsStore.h"
#include "geometry/SModule.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"
#include "simulation/SimulationFMU.h"
#include "support/Log.h"
#include "support/RegularFile.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>

namespace {

// Carries out the document's menu commands on the loaded simulation, its geometry, its list of
// DataSets and the solver settings. Where a command may discard or mix data, a separate query
// tells the caller that a question is due, and the caller then invokes the handler, for runs with
// the user's answer as argument. Chosen paths are made absolute first, and their folder goes to
// the settings, where FileDialogFor finds it for the next dialog. Handlers that start, continue or
// reload check for an idle controller themselves; the Can... queries at the end only report. An
// entry's position in the array below is the solver kind the controller works with, so the order
// must stay.
constexpr std::array<const char*, 5> solverNames{"ode45", "ode23", "ode113", "ode15s", "ode23s"};

// Each label is followed by its patterns, with | between the fields, ; between patterns and || at
// the end.
constexpr const char* simulationFilter = "Simulation Library Files (*.dll,*.dyn)|*.dll;*.dyn|All Files (*.*)|*.*||";
constexpr const char* geometryFilter = "Geometry Files (*.geo)|*.geo|All Files (*.*)|*.*||";
constexpr const char* dataSetFilter = "Quorva DataSet Files (*.qvd)|*.qvd|All Files (*.*)|*.*||";
constexpr const char* matFilter = "Matlab Mat Files (*.mat)|*.mat|All Files (*.*)|*.*||";

// Makes a path independent of the working directory: with /home/u current, "runs/../a.qvd" becomes
// "/home/u/a.qvd". The ".." is removed textually, without looking up links. An empty path stays
// empty.
std::string Absolute(const std::string& path)
{
    if (path.empty()) {
        return path;
    }
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    // On failure absolute() returns an empty path; the caller then gets its own text back.
    return absolute.empty() ? path : absolute.lexically_normal().string();
}

// Exact, case-sensitive lookup: "ode15s" gives 3, an unknown name -1, which OnSolverProperties
// takes as "keep the solver".
int SolverKindOf(const std::string& name)
{
    for (std::size_t kind = 0; kind < solverNames.size(); ++kind) {
        if (name == solverNames[kind]) {
            return static_cast<int>(kind);
        }
    }
    return -1;
}

} // namespace

void CQuorvaDoc::RememberFolder(const char* setting, const std::string& path)
{
    host.Settings().Write("Settings", setting, kinovo::FolderWithSeparator(Absolute(path)));
}

// The key read for each command must be the one its handler passes to RememberFolder, or the
// dialog would not reopen where the user last was. Loading and saving DataSets share one key.
FileDialogSetup CQuorvaDoc::FileDialogFor(FileCommand command) const
{
    const SettingsStore& settings = host.Settings();
    switch (command) {
    case FileCommand::LoadSimulation:
        return {false, "", simulationFilter, settings.ReadText("Settings", "SimulationDir"), simulationPath};
    case FileCommand::LoadGeometry: {
        // Before any geometry was chosen, a simulation's geometry is most likely beside it.
        std::string folder = settings.ReadText("Settings", "ComponentDir");
        if (folder.empty() && simulation) {
            folder = kinovo::FolderWithSeparator(simulationPath);
        }
        return {false, "geo", geometryFilter, folder, geometryPath};
    }
    case FileCommand::LoadDataset:
        return {false, "qvd", dataSetFilter, settings.ReadText("Settings", "DataSetDir"), ""};
    case FileCommand::SaveDataset:
        return {true, "qvd", dataSetFilter, settings.ReadText("Settings", "DataSetDir"), ""};
    case FileCommand::SaveMatFile:
        return {true, "mat", matFilter, settings.ReadText("Settings", "MatSetDir"), ""};
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return {};
}

// ---- simulation and geometry ------------------------------------------------------------

// A library the user loads himself need not be asked about when a project names it.
void CQuorvaDoc::RememberIfLibrary(const std::string& path)
{
    if (kinovo::IsModelLibrary(path)) {
        kinovo::RememberLibraryAllowed(path, host.Settings());
    }
}

// An FMU says how long and how finely it is meant to be run; a simulation the user loads
// takes that over (a project keeps its own times).
void CQuorvaDoc::ApplyDefaultExperiment()
{
    // The cast also yields null when no simulation is loaded, so one test covers both cases.
    const auto* fmu = dynamic_cast<const SSimulationFMU*>(simulation.get());
    if (fmu == nullptr) {
        return;
    }
    const kinovo::FmuDescription& description = fmu->Description();
    // The document keeps a duration, not an end time: start 2 and stop 10 give 8. A missing start
    // counts as 0, and a stop at or before the start leaves totalTime alone.
    if (description.stopTime && *description.stopTime > description.startTime.value_or(0.0)) {
        totalTime = *description.stopTime - description.startTime.value_or(0.0);
    }
    // A zero or negative step is ignored, so the previous time step stays.
    if (description.stepSize && *description.stepSize > 0.0) {
        timeStep = *description.stepSize;
    }
}

bool CQuorvaDoc::LoadSimulationAsksFirst() const
{
    return HasSimulation();
}

std::string CQuorvaDoc::LoadSimulationQuestion() const
{
    std::string question = kinovo::texts::simulationAlreadyLoaded;
    // The warning about lost DataSets is added only if some hold rows; empty ones are not worth
    // mentioning.
    if (const int runs = DataSetsWithRows(); runs > 0) {
        question += " " + kinovo::WithCount(kinovo::texts::dataSetsWillBeRemoved, runs);
    }
    return question;
}

bool CQuorvaDoc::OnLoadSimulation(const std::string& chosenPath)
{
    const std::string path = Absolute(chosenPath);
    const bool loaded = LoadSimulation(path, kinovo::FileExtension(path));
    if (loaded) {
        RememberIfLibrary(path);
        // Done before the views are told, so that a view reading the times on this hint finds the
        // new ones.
        ApplyDefaultExperiment();
        UpdateAllViews(HintSimulationLoaded);
    }
    // Remembered even when the load failed, so the next dialog opens in the folder the user was
    // trying.
    RememberFolder("SimulationDir", path);
    return loaded;
}

bool CQuorvaDoc::LoadGeometryAsksFirst() const
{
    return geometry != nullptr;
}

// Geometry needs the simulation, its variable table and the number handler together; if one is
// missing the user is told to load a simulation first.
bool CQuorvaDoc::CheckGeometryCanLoad()
{
    if (!simulation || !hasVariableTable || !numberHandler) {
        host.ShowMessage(kinovo::texts::simulationFirst);
        return false;
    }
    return true;
}

bool CQuorvaDoc::LoadGeometryAndUpdate(const std::string& path)
{
    if (!LoadGeometry(path)) {
        return false;
    }
    // Views and variables are touched only after a successful load; a failed one returns above
    // without notifying anyone.
    UpdateAllViews(HintGeometryLoaded);
    UpdateVariables();
    return true;
}

bool CQuorvaDoc::OnLoadGeometry(const std::string& chosenPath)
{
    if (!CheckGeometryCanLoad()) {
        return false;
    }
    const std::string path = Absolute(chosenPath);
    const bool loaded = LoadGeometryAndUpdate(path);
    RememberFolder("ComponentDir", path);
    return loaded;
}

// An empty string means there is nothing to ask, because no DataSet holds rows.
std::string CQuorvaDoc::ReloadSimulationQuestion() const
{
    const int runs = DataSetsWithRows();
    return runs > 0 ? kinovo::WithCount(kinovo::texts::reloadDropsQuestion, runs) : std::string();
}

bool CQuorvaDoc::OnReloadSimulation()
{
    if (!simulation || !ControllerIdle()) {
        return false;
    }
    // Copied before the load, so that the paths and the geometry flag do not depend on what
    // LoadSimulation does to the members.
    const std::string path = simulationPath;
    const std::string geometryFile = geometryPath;
    const bool hadGeometry = geometry != nullptr;
    if (!LoadSimulation(path, kinovo::FileExtension(path))) {
        return false;
    }
    RememberIfLibrary(path);
    // ApplyDefaultExperiment is left out here, unlike in OnLoadSimulation: a reload does not take
    // the times over from the FMU again.
    UpdateAllViews(HintSimulationLoaded);
    if (hadGeometry) {
        // The result is not passed on: the reload counts as successful once the simulation is
        // loaded, even if its geometry fails.
        LoadGeometryAndUpdate(geometryFile);
    }
    return true;
}

bool CQuorvaDoc::OnReloadGeometry()
{
    return LoadGeometryAndUpdate(geometryPath);
}

void CQuorvaDoc::OnEditSimulation()
{
    host.StartEditor(simulationPath);
}

void CQuorvaDoc::OnEditGeometry()
{
    host.StartEditor(geometryPath);
}

// ---- runs -------------------------------------------------------------------------------

bool CQuorvaDoc::StartAsksFirst() const
{
    return RowCount() >= 1;
}

bool CQuorvaDoc::OnStart(StartAnswer answer)
{
    if (!simulation) {
        host.ShowMessage(kinovo::texts::noSimulation);
        return false;
    }
    if (!ControllerIdle()) {
        return false;
    }
    // The run goes into the current DataSet (empty, or cleared as the user chose) or
    // into a new one at the end of the list; no other DataSet is touched.
    std::size_t target = simulation->currentDataSet;
    // With no rows in the current DataSet the answer is not looked at and the run goes there.
    // Otherwise any answer but the two handled here cancels before anything is changed.
    if (StartAsksFirst()) {
        if (answer == StartAnswer::CreateNewDataSet) {
            // Sized by the simulation's present parameter and state counts, as its rows must match
            // them.
            simulation->dataSets.push_back(std::make_unique<SDataSet>(
                static_cast<int>(simulation->paramNames.size()), static_cast<int>(simulation->stateNames.size())));
            target = simulation->dataSets.size() - 1;
        } else if (answer != StartAnswer::ClearCurrentDataSet) {
            return false;
        }
    }
    // Guards the index taken from currentDataSet, for instance when the list is empty.
    if (target >= simulation->dataSets.size()) {
        return false;
    }
    // The target takes the time step, parameters and states as they stand now, and is prepared
    // before it becomes current and the run starts.
    simulation->dataSets[target]->Reset(timeStep, std::span<const double>(simulation->params),
                                        std::span<const double>(simulation->state), simulation->discState);
    SetCurrentDataSet(target);
    StartRun();
    return true;
}

bool CQuorvaDoc::ContinueAsksFirst() const
{
    const SDataSet* dataSet = CurrentDataSet();
    // Appended rows would not match the earlier ones if values were edited or the step differs,
    // say 0.01 in the DataSet and 0.02 now. The steps are compared exactly.
    return valuesEdited || (dataSet != nullptr && dataSet->dt != timeStep);
}

bool CQuorvaDoc::OnContinue(bool appendConfirmed)
{
    if (!simulation) {
        host.ShowMessage(kinovo::texts::noSimulation);
        return false;
    }
    // Returning false changes nothing, so the caller can ask and call again with the confirmation.
    if (ContinueAsksFirst() && !appendConfirmed) {
        return false;
    }
    // Continuing needs at least one row to go on from.
    if (!ControllerIdle() || RowCount() < 1) {
        return false;
    }
    StartRun();
    return true;
}

void CQuorvaDoc::OnStopSimulation()
{
    if (controller) {
        controller->Stop();
    }
}

void CQuorvaDoc::OnKillSimulation()
{
    if (controller) {
        controller->Kill();
    }
}

std::string CQuorvaDoc::AbandonedThreadsStatus()
{
    // Asked of the class rather than of this document's controller, so it works without one.
    const int running = SOdeController::AbandonedThreadsRunning();
    return running > 0 ? kinovo::AbandonedThreadsText(running) : std::string();
}

// ---- DataSets ---------------------------------------------------------------------------

bool CQuorvaDoc::OnLoadDataset(const std::string& chosenPath)
{
    if (!simulation) {
        return false;
    }
    const std::string path = Absolute(chosenPath);
    kinovo::LogLine("Loading DataSet " + path);
    UpdateAllViews(HintRowsChanged);
    // Filled apart from the list and added only after a complete read, so a failed load leaves the
    // existing DataSets and the current one as they were.
    auto dataSet = std::make_unique<SDataSet>(static_cast<int>(simulation->paramNames.size()),
                                              static_cast<int>(simulation->stateNames.size()));
    bool read = false;
    try {
        // Tested before opening, since opening a pipe, for example, can block until something
        // writes to it.
        if (const std::string reason = kinovo::NotRegularFileReason(path); !reason.empty()) {
            kinovo::LogLine("Cannot open data set file \"" + path + "\": " + reason);
        } else {
            std::ifstream in(path);
            read = in && simulation->ReadDataSet(in, *dataSet);
        }
    } catch (const std::bad_alloc&) {
        kinovo::LogLine("Cannot read data set file \"" + path + "\": " + kinovo::texts::doesNotFitIntoMemory);
    }
    if (!read) {
        kinovo::LogLine("Incompatible datafile. Unable to load");
        return false;
    }
    simulation->dataSets.push_back(std::move(dataSet));
    SetCurrentDataSet(simulation->dataSets.size() - 1);
    RememberFolder("DataSetDir", path);
    return true;
}

bool CQuorvaDoc::OnSaveDataset(const std::string& chosenPath)
{
    const SDataSet* dataSet = CurrentDataSet();
    if (dataSet == nullptr) {
        return false;
    }
    const std::string path = Absolute(chosenPath);
    kinovo::LogLine("Saving DataSet " + path);
    std::string error;
    // The content is streamed to a temporary file that replaces the target only when complete, so
    // a failed save keeps an earlier regular file. A false from WriteDataSet counts as failure
    // too.
    const bool saved = kinovo::WriteFileAtomically(
        path, [&](std::ostream& out) { return simulation->WriteDataSet(out, *dataSet); }, error);
    if (!saved) {
        if (!error.empty()) {
            kinovo::LogLine(error);
        }
        kinovo::LogLine("An Error occured while saving DataSet.");
        return false;
    }
    // Unlike when loading a simulation, the folder is remembered only after success.
    RememberFolder("DataSetDir", path);
    return true;
}

bool CQuorvaDoc::OnSaveMatFile(const std::string& chosenPath)
{
    const SDataSet* dataSet = CurrentDataSet();
    if (dataSet == nullptr) {
        return false;
    }
    const std::string path = Absolute(chosenPath);
    kinovo::MatFileError error;
    if (!kinovo::WriteDataSetMatFile(path, *simulation, *dataSet, error)) {
        kinovo::LogLine("Exception!  File: " + (error.sourceFile.empty() ? std::string("No File Info.") : error.sourceFile) +
                        ", Line: " + std::to_string(error.sourceLine));
        kinovo::LogLine("    " + error.text);
        kinovo::LogLine("An Error occured while saving the simulation as a matlab binary file.");
        return false;
    }
    RememberFolder("MatSetDir", path);
    kinovo::LogLine("matlab binary file successfully saved");
    kinovo::LogLine("Saved the current DataSet (" + std::to_string(dataSet->rows.size()) + " rows) as the MAT file " +
                    path);
    return true;
}

void CQuorvaDoc::DeleteDataSet(std::size_t position)
{
    if (!simulation || position >= simulation->dataSets.size()) {
        return;
    }
    const bool wasCurrent = position == simulation->currentDataSet;
    // The last remaining DataSet is emptied instead of erased, so this command never leaves the
    // list empty and currentDataSet always has something to refer to.
    if (simulation->dataSets.size() == 1) {
        simulation->dataSets.front()->Clear();
    } else {
        if (simulation->dataSets[position].get() == referenceDataSet) {
            referenceDataSet = nullptr;  // a later DataSet may come to live at its address
        }
        simulation->dataSets.erase(simulation->dataSets.begin() + static_cast<std::ptrdiff_t>(position));
        // Erasing moves later entries down by one: with 3 current, deleting 1 makes the same
        // DataSet number 2.
        if (position < simulation->currentDataSet) {
            --simulation->currentDataSet;
        }
    }
    SetModifiedFlag();
    if (wasCurrent) {
        // Deleting the current DataSet makes the last one current: of four, deleting number 1
        // selects number 2 of the remaining three.
        SetCurrentDataSet(simulation->dataSets.size() - 1);
    } else {
        // The current DataSet stays, but no view may keep showing the one that is gone.
        UpdateAllViews(HintRowsChanged);
    }
}

void CQuorvaDoc::SetDataSetComment(std::size_t position, const std::string& comment)
{
    if (!simulation || position >= simulation->dataSets.size()) {
        return;
    }
    simulation->dataSets[position]->SetComment(comment);
    SetModifiedFlag();
    UpdateAllViews(HintRowsChanged);
}

void CQuorvaDoc::ChooseDataSet(std::size_t position)
{
    // Choosing the DataSet that is already current does nothing, which spares the views an update.
    if (simulation && position < simulation->dataSets.size() && position != simulation->currentDataSet) {
        SetCurrentDataSet(position);
    }
}

// ---- solver settings --------------------------------------------------------------------

SolverSettings CQuorvaDoc::CurrentSolverSettings() const
{
    SolverSettings settings;
    settings.totalTime = totalTime;
    settings.timeStep = timeStep;
    settings.minStep = minStep;
    // The name reported without a controller, and also for kind 0 or a kind outside the table.
    settings.solverName = solverNames[0];
    // False for a simulation that advances itself, as the solver choice has no effect on it; true
    // when none is loaded.
    settings.solverApplies = !(simulation && simulation->AdvancesItself());
    if (controller) {
        settings.absTol = controller->AbsTol();
        settings.relTol = controller->RelTol();
        const int kind = controller->SolverKind();
        if (kind >= 1 && kind <= 4) {
            settings.solverName = solverNames[static_cast<std::size_t>(kind)];
        }
    }
    return settings;
}

// Times and minimum step are kept in the document, while solver and tolerances live only in the
// controller; without one, those two are dropped.
void CQuorvaDoc::OnSolverProperties(const SolverSettings& settings)
{
    const int kind = SolverKindOf(settings.solverName);
    // An unknown name keeps the present solver, but the other settings are still taken over.
    if (controller && kind >= 0) {
        controller->SetSolver(kind);
    }
    totalTime = settings.totalTime;
    timeStep = settings.timeStep;
    minStep = settings.minStep;
    if (controller) {
        controller->SetTolerances(settings.absTol, settings.relTol);
        // The minimum step is held in both places, so both must be set together.
        controller->SetMinStep(settings.minStep);
    }
    SetModifiedFlag();
}

// ---- enabling rules ---------------------------------------------------------------------

bool CQuorvaDoc::CanLoadSimulation() const
{
    // Without a controller no run can be in progress, so loading is allowed.
    return !controller || ControllerIdle();
}

bool CQuorvaDoc::CanLoadGeometry() const
{
    return HasSimulation();
}

bool CQuorvaDoc::CanReloadSimulation() const
{
    return HasSimulation() && ControllerIdle();
}

bool CQuorvaDoc::CanReloadGeometry() const
{
    return geometry != nullptr;
}

bool CQuorvaDoc::CanStart() const
{
    // A missing simulation does not disable the command; OnStart answers that case with a message.
    return ControllerIdle();
}

bool CQuorvaDoc::CanContinue() const
{
    // The same row condition as in OnContinue, which tests it again.
    return ControllerIdle() && RowCount() >= 1;
}

bool CQuorvaDoc::CanStopSimulation() const
{
    return controller && !ControllerIdle();
}

bool CQuorvaDoc::CanLoadDataset() const
{
    return controller && simulation && ControllerIdle();
}

bool CQuorvaDoc::CanSaveDataset() const
{
    // One row is only the starting point, so saving is offered from two rows on; OnSaveDataset
    // itself requires just a current DataSet.
    return CanLoadDataset() && RowCount() >= 2;
}

bool CQuorvaDoc::CanShowDataSets() const
{
    return ControllerIdle();
}
