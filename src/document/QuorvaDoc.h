#pragma once
// The project document: the loaded simulation with its variable table, number handler
// and controller, the geometry model, the run settings, the time cursor and playback,
// the project file, and the logic of every File, Simulation and Animation command.
//
// Everything here runs on the GUI thread. What lives in the main window (slider,
// variable list, time pane, message boxes, settings, scene, editor, clock, the hand-over
// of the controller's notifications) is reached through the DocumentHost. Views
// subscribe with AddView and are told what changed with a view hint.
//
// Commands take what the user already answered: the window shows the question or the
// file dialog first (the *AsksFirst queries say when a question is due, FileDialogFor
// gives the dialog's setup) and then calls the command with the chosen path or answer.

#include "document/AccuracyCheck.h"
#include "document/DocumentHost.h"
#include "document/PlaybackClock.h"
#include "simulation/RunEvents.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SAnimatedNumber;
class SDataSet;
class SModule;
class SNumberHandler;
class SOdeController;
class SSimulation;

namespace kinovo {
class Archive;
class ArchiveReader;
class ControllerRelay;
class GhostPose;
}

// What changed, as told to the views.
enum ViewHint : int {
    HintSimulationLoaded = 1,
    HintSimulationUnloaded = 2,
    HintRowsAdded = 3,
    HintRowsChanged = 4,
    HintGeometryLoaded = 5,
    HintGeometryUnloaded = 6,
    HintValuesChanged = 7,
    HintViewingChanged = 8,
    HintQualityChanged = 9,
    // Smooth realtime playback posed the animation between two rows: only the animation
    // views redraw; the time cursor and the variable values stay on their row.
    HintPosedBetweenRows = 10,
};

class CQuorvaDoc;

class DocumentView {
public:
    virtual ~DocumentView() = default;
    virtual void OnUpdate(CQuorvaDoc& document, int hint) = 0;
};

// One simulation variable: its geometry number and its value at the time cursor.
struct VariableEntry {
    SAnimatedNumber* number = nullptr;
    double value = 0.0;
};

// The answers of the Start Simulation question.
enum class StartAnswer { CreateNewDataSet = 1027, ClearCurrentDataSet = 1031, Cancel = 2 };

// The values of the Solver Settings dialog.
struct SolverSettings {
    std::string solverName;  // "ode45", "ode23", "ode113", "ode15s", "ode23s"
    double absTol = 1e-6;
    double relTol = 1e-6;
    double totalTime = 10.0;
    double timeStep = 0.05;
    double minStep = 1e-8;
    // False for a simulation that advances itself (a co-simulation FMU): the integrator,
    // the tolerances and the minimum step are kept but not used.
    bool solverApplies = true;
};

// The file dialog a command shows before it is called.
struct FileDialogSetup {
    bool save = false;
    std::string defaultExtension;
    std::string filter;
    std::string initialFolder;
    std::string initialName;
};

enum class FileCommand { LoadSimulation, LoadGeometry, LoadDataset, SaveDataset, SaveMatFile };

class CQuorvaDoc {
public:
    explicit CQuorvaDoc(DocumentHost& host);
    ~CQuorvaDoc();
    CQuorvaDoc(const CQuorvaDoc&) = delete;
    CQuorvaDoc& operator=(const CQuorvaDoc&) = delete;

    // ---- views and the modified flag ------------------------------------------------
    void AddView(DocumentView* view);
    void RemoveView(DocumentView* view);
    void UpdateAllViews(int hint);
    bool IsModified() const { return modified; }
    void SetModifiedFlag(bool isModified = true) { modified = isModified; }
    // The project file this document was opened from or last saved to.
    const std::string& PathName() const { return pathName; }

    // ---- core operations ------------------------------------------------------------
    // A load that fails keeps what was loaded (its geometry, its DataSets, its path) and
    // says in the log why it failed; with nothing loaded the path names the file tried.
    // A simulation that loads replaces the loaded one and its geometry.
    bool LoadSimulation(const std::string& path, const std::string& extension);
    bool LoadGeometry(const std::string& path);
    void UnloadSimulation();
    void UnloadGeometry();
    void UpdateVariables();
    // Poses the model at `time` between rows (for video frames): states, input signals and
    // animation values are interpolated linearly between the two rows around it; of two
    // rows at the same time (an event) the later one counts; before the first and after
    // the last row, that row. The time cursor stays where it is. False without rows.
    bool PoseAtTime(double time);
    // Poses the model at row `row` of the current DataSet without moving the time cursor.
    bool PoseAtRow(int row);

    // Smooth realtime playback (the "SmoothRealtime" preference, off unless set): while
    // playing at Realtime, the idle driver poses the animation between the cursor's row
    // and the next at most once per display frame, never across an event or a change
    // of the discrete state; rows still advance as at Realtime.
    void SetSmoothRealtime(bool smooth) { smoothRealtime = smooth; }
    bool SmoothRealtime() const { return smoothRealtime; }
    // The simulated time to pose at `nowMs` between rows, or nothing when the cursor's row
    // is shown as it is.
    std::optional<double> SmoothPoseTime(std::uint32_t nowMs) const;
    void SetCurrentDataSet(std::size_t position);
    float SetTimeIndex(int index);
    void Tick();
    void SetPrecision(int digits);
    void StartRun();
    // Rows up to rowCount exist in the current DataSet.
    void OnRowsAdded(int rowCount);
    void OnRunEnded();
    // A notification of the controller, on the GUI thread (the host hands it over): for
    // RowAdded, rows up to rowCount exist (the notices are coalesced, not one per row).
    void OnRunNotice(RunNotice notice, int rowCount);

    // The idle driver: ticks when the frame interval has passed; true while playing
    // (the caller then asks for more idle time).
    bool OnIdle();

    // "first : cursor : last" row times with numberFormat; empty without rows.
    std::string StatusText() const;
    // While threads abandoned by Kill Simulation are still stuck in their model, the text
    // that says so ("1 abandoned simulation thread still runs"); empty when none is.
    static std::string AbandonedThreadsStatus();
    // numberFormat applied to one value.
    std::string FormatNumber(double value) const;

    // ---- new, open, save, close -----------------------------------------------------
    void DeleteContents();
    bool OnNewDocument();
    // Reads a project file; false (with a message naming the file) when it is not one or
    // is truncated or corrupt, and the document is then empty.
    bool OnOpenDocument(const std::string& path);
    // Writes the project file through a temporary file; false (with a message) when it
    // could not be written, and the previous file is then as it was. False without
    // writing when SaveAsksFirst(path) and the loss was not confirmed.
    bool OnSaveDocument(const std::string& path, bool dropConfirmed = false);
    // A project whose simulation did not load (or did not fit its stored DataSets) keeps
    // the stored part it could not use and writes it back unchanged, as long as the
    // simulation path is the same and the document holds no rows of its own. Otherwise
    // saving over the project drops that part: the window asks SaveQuestion() first.
    bool SaveAsksFirst(const std::string& path) const;
    std::string SaveQuestion() const;
    // How many stored DataSets the document keeps without using them.
    int UnusedStoredDataSets() const;
    void OnCloseDocument();
    // The project file itself, in either direction. Reading needs the project's folder
    // to resolve relative paths; it throws kinovo::ArchiveError on bad input.
    void Serialize(kinovo::Archive& archive, const std::string& projectFolder);

    // ---- files changed on disk --------------------------------------------------------
    // The host watches the loaded simulation and geometry files and calls this when one
    // has changed. A geometry is read again at once; an equation file is read first and
    // replaces the loaded simulation when it reads, asking first if that drops runs; a
    // changed model library is only reloaded when the user says so. The previous model
    // stays whenever the new file does not read. A change during a run waits for its end.
    void OnFileChanged(const std::string& path);

    // ---- playback commands (Animation menu) -----------------------------------------
    void OnPlay();
    void OnStopPlayback();
    void OnGotoBeginning();
    void OnStepBackward();
    void OnStepForward();
    void OnGotoEnd();
    // The time cursor to the row of the next (previous) event record of the current
    // DataSet after (before) the cursor's row.
    void OnNextEvent();
    void OnPreviousEvent();
    void OnPlaybackSpeed(int speed);
    // The slider's scroll codes: 0-3, 6, 7 move to the slider position, 5 to the thumb
    // position being dragged, 4 and 8 nothing.
    void OnPlaybackSlider(int scrollCode, int sliderPosition, int thumbPosition);

    bool CanPlay() const;
    bool CanStopPlayback() const;
    bool CanStepBackward() const;  // also Goto Beginning
    bool CanStepForward() const;   // also Goto End
    bool CanGoToNextEvent() const;
    bool CanGoToPreviousEvent() const;
    bool CanUsePlaybackSlider() const;
    bool IsSpeedChecked(int speed) const { return clock.Speed() == speed; }

    // ---- accuracy check (Simulation menu) --------------------------------------------
    // Runs the current DataSet again from its first row with its parameters and time
    // step, the document's solver and both tolerances divided by 100, into a new DataSet
    // (kept, its comment saying what it is). When that run ends the verdict and a table of
    // the largest deviation per state go to the log and to LastAccuracyReport().
    bool CanCheckAccuracy() const;
    bool OnCheckAccuracy();
    bool AccuracyCheckRunning() const { return accuracyCheck.has_value(); }
    const std::optional<kinovo::AccuracyReport>& LastAccuracyReport() const { return lastAccuracyReport; }

    // ---- simulation commands (File and Simulation menus) ----------------------------
    FileDialogSetup FileDialogFor(FileCommand command) const;

    bool LoadSimulationAsksFirst() const;
    // "A Simulation Library is already loaded. Do you want to continue?", with the number
    // of DataSets that would be removed when there are any.
    std::string LoadSimulationQuestion() const;
    bool OnLoadSimulation(const std::string& path);
    bool LoadGeometryAsksFirst() const;    // "A Geometry description is already loaded. ..."
    // Shows "A Simulation Library must be loaded first!" and returns false when due; the
    // window calls it before its file dialog (OnLoadGeometry checks again).
    bool CheckGeometryCanLoad();
    bool OnLoadGeometry(const std::string& path);
    // The question before Reload Simulation drops the runs; empty when there are none.
    // The reload of a changed file asks the same way.
    std::string ReloadSimulationQuestion() const;
    // Both reloads keep what is loaded when the file does not load. A simulation is not
    // reloaded while it runs.
    bool OnReloadSimulation();
    bool OnReloadGeometry();
    void OnEditSimulation();
    void OnEditGeometry();

    // Whether Start asks the Start Simulation question first.
    bool StartAsksFirst() const;
    // Starts a run; the answer counts only when the question was due. False when nothing
    // was started.
    bool OnStart(StartAnswer answer = StartAnswer::Cancel);
    // Whether Continue shows the Warning! question first.
    bool ContinueAsksFirst() const;
    bool OnContinue(bool appendConfirmed = false);
    void OnStopSimulation();
    void OnKillSimulation();
    // For batch work: the simulations loaded from now on integrate on the thread that
    // starts the run, and OnStart returns once the run has ended (its notices queued on
    // the host), so that nothing can stop it meanwhile. A window never asks for it.
    void RunOnCallingThread() { runsOnCallingThread = true; }
    // Where the document takes an equation file from before it reads the file itself:
    // given the path, a simulation already loaded from it, or null to read the file. For
    // batch work, whose sessions all run the one file a first session has read.
    using SimulationSource = std::function<std::shared_ptr<SSimulation>(const std::string& path)>;
    void SetSimulationSource(SimulationSource source) { simulationSource = std::move(source); }

    bool OnLoadDataset(const std::string& path);
    bool OnSaveDataset(const std::string& path);
    bool OnSaveMatFile(const std::string& path);

    SolverSettings CurrentSolverSettings() const;
    void OnSolverProperties(const SolverSettings& settings);

    // The DataSets dialog's operations. Deleting the only DataSet clears it instead.
    void DeleteDataSet(std::size_t position);
    void SetDataSetComment(std::size_t position, const std::string& comment);
    // The run the current one is compared with (DataSets: "Compare with current"); null
    // when none was chosen, it was deleted, or it is the current DataSet itself.
    void SetReferenceDataSet(std::size_t position);
    void ClearReferenceDataSet();
    const SDataSet* ReferenceDataSet() const;
    // Its position in the DataSets list (meaningful only while ReferenceDataSet() is set).
    std::size_t ReferencePosition() const;
    // The current DataSet − the reference, per state (see simulation/RunComparison.h).
    std::optional<kinovo::RunComparison> CompareWithReference() const;
    // Makes the DataSet current unless it already is.
    void ChooseDataSet(std::size_t position);

    bool CanLoadSimulation() const;
    bool CanLoadGeometry() const;
    bool CanReloadSimulation() const;
    bool CanReloadGeometry() const;
    bool CanEditSimulation() const { return HasSimulation(); }
    bool CanEditGeometry() const { return CanReloadGeometry(); }
    bool CanStart() const;
    bool CanContinue() const;
    bool CanStopSimulation() const;
    bool CanKillSimulation() const { return CanStopSimulation(); }
    bool CanLoadDataset() const;
    bool CanSaveDataset() const;
    bool CanSaveMatFile() const { return CanSaveDataset(); }
    bool CanShowDataSets() const;
    bool CanShowSolverProperties() const { return CanShowDataSets(); }
    bool CanUseQualitySlider() const { return HasSimulation(); }

    // ---- state ----------------------------------------------------------------------
    // The body (its full name) whose origin the animation views' cameras look at as the
    // model moves, chosen in the model tree; empty for none. Setting it sends view hint 7.
    const std::string& FollowedBody() const { return followedBody; }
    void SetFollowedBody(const std::string& fullName);

    bool HasSimulation() const { return simulation != nullptr; }
    SSimulation* Simulation() const { return simulation.get(); }
    SOdeController* Controller() const { return controller.get(); }
    SModule* Geometry() const { return geometry.get(); }
    SNumberHandler* NumberHandler() const { return numberHandler.get(); }
    const std::vector<VariableEntry>& VariableTable() const { return variableTable; }
    bool HasVariableTable() const { return hasVariableTable; }
    SDataSet* CurrentDataSet() const;
    int RowCount() const;
    bool ControllerIdle() const;
    DocumentHost& Host() const { return host; }

    int Speed() const { return clock.Speed(); }
    bool Playing() const { return clock.Playing(); }
    const PlaybackClock& Clock() const { return clock; }

    std::string simulationPath;
    std::string geometryPath;
    std::string numberFormat = "%.3f";
    double timeStep = 0.05;
    double totalTime = 10.0;
    double minStep = 1e-8;
    float timeIndex = 0.0f;
    bool valuesEdited = false;

private:
    // The rows of the current DataSet's event records onto the playback slider, when they
    // changed since the last call (or always with `force`).
    void UpdateSliderMarks(bool force);
    // The event record next to the cursor's row, when the cursor may move.
    std::optional<SRunEvent> EventBeside(bool after) const;
    // The simulation read from `path`, or null (the reader has logged why).
    std::shared_ptr<SSimulation> ReadSimulation(const std::string& path, const std::string& extension);
    void CreateVariableTable();
    void WatchLoadedFiles();
    void ApplyFileChange(const std::string& path);
    void ReloadChangedGeometry();
    void ReloadChangedSimulation();
    // The number of DataSets that hold rows.
    int DataSetsWithRows() const;
    std::unique_ptr<SModule> ParseGeometry(const std::string& path);
    void InstallGeometry(std::unique_ptr<SModule> parsed, const std::string& path);
    // The simulation's current values into the variable table and its numbers; hint 7.
    void CopyValuesToVariables();
    // The same without telling the views.
    void CopyValuesQuietly();
    friend class kinovo::GhostPose;
    // The simulation's current values in variable table order.
    std::vector<double> SimulationValues() const;
    // Sets the simulation's values between the rows around `time` (see PoseAtTime).
    bool InterpolateAt(double time);
    // Poses the geometry numbers at `time` and puts the simulation back on the cursor's
    // row; hint 10.
    void PoseBetweenRows(double time);
    void DestroyVariableTable();
    void CreateController();
    void FillVariableCombo();
    void ResetToDefaults();
    static std::string OpenFailureText(const std::string& path, const std::exception& failure);
    void ReadProject(kinovo::Archive& archive, const std::string& projectFolder);
    bool ReadRunPart(kinovo::Archive& archive);
    void KeepUnusedRunPart(kinovo::ArchiveReader& reader, std::uint64_t start);
    bool LoadProjectSimulation();
    void LoadProjectGeometry(const std::string& path);
    void WriteProject(kinovo::Archive& archive, const std::string& projectFolder) const;
    bool WritesBackUnusedRunPart() const;
    void RememberFolder(const char* setting, const std::string& path);
    bool LoadSimulationByExtension(const std::string& path);
    void RememberIfLibrary(const std::string& path);
    void ApplyDefaultExperiment();
    bool LoadGeometryAndUpdate(const std::string& path);

    DocumentHost& host;
    std::vector<DocumentView*> views;
    bool modified = false;
    std::string pathName;
    std::string followedBody;

    // The controller's worker may still run inside the simulation after Kill gave it up,
    // so the simulation is shared with the controller.
    std::shared_ptr<SSimulation> simulation;
    std::unique_ptr<kinovo::ControllerRelay> relay;
    std::unique_ptr<SOdeController> controller;
    bool runsOnCallingThread = false;
    SimulationSource simulationSource;
    std::unique_ptr<SNumberHandler> numberHandler;
    std::vector<VariableEntry> variableTable;
    bool hasVariableTable = false;
    std::unique_ptr<SModule> geometry;
    PlaybackClock clock;
    bool smoothRealtime = false;
    std::uint32_t lastPoseMs = 0;
    std::vector<std::string> pendingFileChanges;  // changes that came during a run

    // The part of the project file after the playback speed (run settings, counts, state,
    // parameters, DataSets), as read, when the document could not use it.
    struct UnusedRunPart {
        std::string simulationPath;  // the simulation it belongs to
        std::vector<unsigned char> bytes;
        int dataSetCount = 0;
    };
    std::optional<UnusedRunPart> unusedRunPart;
    // The accuracy check whose run is under way.
    struct AccuracyCheckRun {
        std::size_t original = 0;
        std::size_t check = 0;
        double absTol = 0.0;
        double relTol = 0.0;
    };
    std::optional<AccuracyCheckRun> accuracyCheck;
    std::optional<kinovo::AccuracyReport> lastAccuracyReport;
    void FinishAccuracyCheck();
    const SDataSet* referenceDataSet = nullptr;  // compared by address, never read unchecked
    // What the slider's event marks were made from.
    const SDataSet* markedDataSet = nullptr;
    std::uint64_t markedRevision = 0;
};

// The texts of the document's questions and messages.
namespace kinovo::texts {
inline constexpr const char* simulationAlreadyLoaded = "A Simulation Library is already loaded. Do you want to continue?";
inline constexpr const char* geometryAlreadyLoaded = "A Geometry description is already loaded. Do you want to continue?";
inline constexpr const char* simulationFirst = "A Simulation Library must be loaded first!";
inline constexpr const char* noSimulation = "No Simulation Library loaded!";
inline constexpr const char* startQuestion = "What would you like to do?";
inline constexpr const char* continueWarning =
    "You have modified the current state, timestep and/or parameters. What would you like to do?";
// Continue takes the last stored row, not what was edited at the time cursor.
inline constexpr const char* continueEditsNotUsed = "Your edits are not used: the run continues from the last stored row.";
inline constexpr const char* cannotDeleteLast =
    "You cannot delete the last DataSet. The DataSet will be cleared. Ok to continue?";
inline constexpr const char* confirmDelete = "Are you sure you want to delete the DataSet?";
inline constexpr const char* stepTooSmall =
    "Simulation stopped due to too small integration step. Possible singularity?";
inline constexpr const char* unableToLoadSimulation = "Error: Unable to load simulation library!";
inline constexpr const char* countMismatch =
    "Error: Parameter and/or State count mismatch. Unable to load DataSets from project file.";
inline constexpr const char* geometryNotFound = "Error: Geometry file not found!";
inline constexpr const char* unableToLoadGeometry = "Error: Unable to load geometry file!";
inline constexpr const char* dataSetsWillBeRemoved = "Its %d DataSets will be removed.";
inline constexpr const char* reloadDropsQuestion = "Reload the simulation from its file? Its %d DataSets are dropped.";
inline constexpr const char* simulationChangedQuestion =
    "The simulation file changed on disk. Reload it? Its %d DataSets are dropped.";
inline constexpr const char* libraryChangedQuestion = "The model library changed on disk. Reload it?";
inline constexpr const char* libraryChangedDropsQuestion =
    "The model library changed on disk. Reload it? Its %d DataSets are dropped.";
// The question before a save that drops stored DataSets, around their count.
inline constexpr const char* dropsDataSetsBefore = "The simulation of this project could not be loaded; saving now drops its ";
inline constexpr const char* dropsDataSetsAfter = " DataSets. Save anyway?";
// Why a file could not be read when reading it ran out of memory.
inline constexpr const char* doesNotFitIntoMemory = "it does not fit into memory";
} // namespace kinovo::texts

namespace kinovo {
// `text` with its one "%d" filled in with `count`.
std::string WithCount(const char* text, int count);
} // namespace kinovo
