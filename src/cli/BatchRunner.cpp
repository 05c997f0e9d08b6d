/*
 * Carries out a command-line job on one document: it loads a project or simulation, applies the
 * options, then describes, compares or runs it and writes the outputs asked for. Batch holds the
 * document and does the work. RunBatch drives it through a single job, while BatchSession keeps
 * one alive for the many runs of a sweep. Prepare has to succeed before anything else is asked of
 * a session, because it loads the simulation and notes the start values. Failures are reported
 * through the console sink and come back as an exit status or as the end of a RunOutcome.
 */
#include "BatchRunner.h"
#include "ExitGuard.h"
#include "OutputClashes.h"
#include "OutputFiles.h"
#include "PlotOutput.h"
#include "SceneImage.h"
#include "SceneVideo.h"
#include "SweepRunner.h"

#include "document/AtomicFile.h"
#include "document/LibraryTrust.h"
#include "document/ModelTree.h"
#include "document/NumberText.h"
#include "document/QuorvaDoc.h"
#include "document/Sha256.h"
#include "equations/SimulationDyn.h"
#include "results/H5Results.h"
#include "simulation/OdeController.h"
#include "simulation/ResultWriter.h"
#include "simulation/RunComparison.h"
#include "simulation/Simulation.h"
#include "simulation/SimulationDLL.h"
#include "simulation/SimulationFMU.h"
#include "SimulationDescription.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace kinovo::cli {
namespace {

// A CSV field as RFC 4180 writes it: in double quotes, its own quotes doubled, when it
// holds a comma, a quote, a blank at either end or a line break.
std::string CsvField(const std::string& text)
{
    // An empty text stays unquoted. A name such as a,b becomes "a,b", and a quote inside a quoted
    // field is written twice by the loop below.
    const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) {
        return text;
    }
    std::string field = "\"";
    for (const char c : text) {
        field += c == '"' ? "\"\"" : std::string(1, c);
    }
    return field + "\"";
}

// CSV with the shortest exact text of every value; the mode as a last column
// "disc_state" when the rows carry it. With a simulation, each row is followed by its
// input signals and animation variables, computed at that row.
class CsvWriter final : public ResultWriter {
public:
    // `diagnosticsOf`: the DataSet whose rows' solver diagnostics follow each row, or null.
    CsvWriter(std::ostream& out, SSimulation* outputsOf, const SDataSet* diagnosticsOf = nullptr)
        : out(out), simulation(outputsOf), diagnostics(diagnosticsOf)
    {
    }

    // Notes the row width and whether modes are written, which Row relies on, so it must come
    // before the first row. The names are gathered in the order in which Row writes its values:
    // states, mode, input signals, animation variables, diagnostics. A change to one order needs
    // the same change in the other.
    void Begin(const ResultHeader& header) override
    {
        withModes = header.discState;
        width = header.stateNames.size();
        std::vector<std::string> names = header.stateNames;
        if (withModes) {
            names.push_back(discStateName);
        }
        if (simulation != nullptr) {
            names.insert(names.end(), simulation->insigNames.begin(), simulation->insigNames.end());
            names.insert(names.end(), simulation->animNames.begin(), simulation->animNames.end());
        }
        if (diagnostics != nullptr) {
            names.insert(names.end(), {"step_size", "order", "accepted_steps", "rejected_steps", "rhs_evaluations"});
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            out << (i ? "," : "") << CsvField(names[i]);
        }
        out << '\n';
    }

    void Row(std::size_t j, const double* values, int discState) override
    {
        line.clear();
        for (std::size_t c = 0; c < width; ++c) {
            line += c ? "," : "";
            line += ShortestText(values[c]);
        }
        if (withModes) {
            line += "," + std::to_string(discState);
        }
        if (simulation != nullptr) {
            // The simulation is moved to row j before its outputs are computed, since they depend
            // on that row's values. This changes the simulation the document shows, which is why
            // WriteCsv sets the cursor again afterwards.
            simulation->SetTimeIndex(static_cast<int>(j));
            simulation->ComputeOutputs();
            for (double value : simulation->insig) {
                line += "," + ShortestText(value);
            }
            for (double value : simulation->anim) {
                line += "," + ShortestText(value);
            }
        }
        if (diagnostics != nullptr) {
            // Rows without diagnostics (the first row, rows read from a file) leave them empty.
            if (const auto row = diagnostics->RowDiagnostics(j)) {
                line += "," + ShortestText(row->stepSize) + "," + std::to_string(row->order) + "," +
                        std::to_string(row->acceptedSteps) + "," + std::to_string(row->rejectedSteps) + "," +
                        std::to_string(row->rhsEvaluations);
            } else {
                // Each of the five diagnostics fields brings its own leading comma, so five commas
                // make five empty fields and keep the row as wide as the header.
                line += ",,,,,";
            }
        }
        out << line << '\n';
    }

    // A stream that failed in any row stays failed, so one test at the end is enough to report it.
    bool End() override { return static_cast<bool>(out); }

private:
    std::ostream& out;
    SSimulation* simulation;
    const SDataSet* diagnostics;
    // Kept between rows, so that clearing it for the next row can reuse the memory it already has.
    std::string line;
    std::size_t width = 0;
    bool withModes = false;
};

} // namespace

// Describes the simulation by its bare file name and its hash: "/home/models/arm.txt" is recorded
// as "arm.txt", and a path without a slash is kept whole. When no hash can be had, an empty text
// stands in its place and the record is still made.
results::FileRecord ResultFileRecord(const std::string& simulationPath, long runCount,
                                     std::vector<std::string> sweptNames, std::string sweep)
{
    results::FileRecord record;
    const std::size_t slash = simulationPath.find_last_of('/');
    record.simulation = slash == std::string::npos ? simulationPath : simulationPath.substr(slash + 1);
    record.simulationSha256 = Sha256OfFile(simulationPath).value_or("");
    record.version = KINOVO_VERSION;
    record.runCount = runCount;
    record.sweptNames = std::move(sweptNames);
    record.sweep = std::move(sweep);
    return record;
}

// One document with its host, driven from loading to the written files. Methods that can fail
// print their reason and return false or a status, so a caller only has to stop or pass it on.
class Batch {
public:
    // The output paths start as those of the options; RunOnce replaces them for each run of a
    // sweep. The simulation source is handed over before Prepare loads anything, so that the load
    // can already use it.
    Batch(const RunnerOptions& options, ConsoleSink& sink, CQuorvaDoc::SimulationSource equations = nullptr)
        : options(options), sink(sink), host(sink, options.trustLibrary), document(host),
          paths{options.qvd, options.mat, options.csv, options.h5}
    {
        document.SetSimulationSource(std::move(equations));
    }

    // Performs a whole job. Describing and comparing end it early, before a run or an output file
    // is made. Otherwise the order is run, accuracy check, ghost, cursor, outputs, because each
    // step works on what the one before left in the document.
    int Run()
    {
        // Asked before anything is loaded, so that a long run is not spent on a picture that
        // cannot be drawn here.
        for (const auto& [option, path] : {std::pair{"--image", &options.image}, std::pair{"--video", &options.video}}) {
            if (std::string why; !path->empty() && !SceneImagePossible(option, why)) {
                Fail(why);
                return ExitBadInput;
            }
        }
        if (!Prepare()) {
            return ExitBadInput;
        }
        if (options.describe) {
            if (!Report(options, DescribeSimulation(*document.Simulation(), document.simulationPath))) {
                Fail("--describe: the description could not be written");
                return ExitBadInput;
            }
            return ExitOk;
        }
        if (!options.compareFiles.empty() || options.compareDataSets) {
            return CompareRuns();
        }
        int status = ExitOk;
        if (!options.noRun) {
            status = RunSimulation();
            // Only bad input stops the job here. A run that ended early with ExitRunFailed goes
            // on, so the rows it did produce are still written, and its status is returned at the
            // end.
            if (status == ExitBadInput) {
                return status;
            }
        }
        if (options.checkAccuracy) {
            const int checked = CheckAccuracy();
            // A failed run keeps its status over a failed check: ExitRunFailed with
            // ExitCheckFailed stays ExitRunFailed. Bad input from the check replaces either, and
            // after a good run the check's own result counts.
            status = status == ExitOk || checked == ExitBadInput ? checked : status;
        }
        if (!ChooseGhost()) {
            return ExitBadInput;
        }
        MoveCursor();
        const bool written = WriteOutputs();
        // Closed before the result is looked at, so it also happens when an output could not be
        // written.
        CloseOffscreenRenderer();
        if (!written) {
            return ExitBadInput;
        }
        document.OnCloseDocument();
        return status;
    }

    // Loads what the options name and applies their settings and --set values.
    bool Prepare()
    {
        document.OnNewDocument();
        // The order matters and the first failure ends it. The options' settings come after the
        // load so that they win over the project's, and the assignments need a loaded simulation
        // to look names up in.
        return Load() && CheckFollow() && ApplySettings() && ApplyAssignments(options.assignments);
    }

    void RunOnCallingThread() { document.RunOnCallingThread(); }

    // The values every run of a sweep starts from: those after Prepare.
    void RememberStart()
    {
        // These are copies, because runs and assignments change the simulation's own vectors.
        const SSimulation& simulation = *document.Simulation();
        startState = simulation.state;
        startParams = simulation.params;
        startDiscState = simulation.discState;
    }

    // Makes one run of a sweep on the document that Prepare loaded: it restores the start values,
    // applies this run's assignments, runs, collects the results and writes the files.
    // RememberStart must have been called before.
    RunOutcome RunOnce(const std::vector<std::pair<std::string, double>>& assignments, const OutputPaths& outputs)
    {
        showRunProgress = false;
        SSimulation& simulation = *document.Simulation();
        // Restored before the assignments, so that a value set for one run, or a state it ended
        // in, does not carry over into the next.
        simulation.state = startState;
        simulation.params = startParams;
        simulation.discState = startDiscState;
        RunOutcome outcome;
        if (!ApplyAssignments(assignments)) {
            outcome.end = RunOutcome::End::LoadError;
            return outcome;
        }
        // The first run makes a DataSet of its own; the later ones reuse it.
        const auto runStarted = std::chrono::steady_clock::now();
        const bool started = firstSweepRun ? document.OnStart(StartAnswer::CreateNewDataSet)
                                           : document.OnStart(StartAnswer::ClearCurrentDataSet);
        // Cleared even when the start failed, so only one attempt in a session asks for a new
        // DataSet.
        firstSweepRun = false;
        if (!started) {
            Fail("the run could not be started");
            outcome.end = RunOutcome::End::SolverFailure;
            return outcome;
        }
        WaitForRun();
        outcome.runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStarted).count();
        runSeconds = outcome.runSeconds;
        // Read only after WaitForRun has returned, when the numbers are those of the finished run.
        outcome.statistics = document.Controller()->Statistics();
        outcome.rows = document.RowCount();
        outcome.end = EndOf(outcome.statistics);
        const SDataSet& dataSet = *document.CurrentDataSet();
        if (!dataSet.rows.empty()) {
            // The last row is copied out, because the next run clears this DataSet and the pointer
            // would no longer be good. A run without rows leaves finalRow empty.
            const double* last = dataSet.rows[dataSet.rows.size() - 1];
            outcome.finalRow.assign(last, last + dataSet.columnCount);
        }
        MoveCursor();
        paths = outputs;
        if (!WriteOutputs()) {
            // A write failure replaces the run's own end, so a run that finished but lost its
            // files does not count as finished.
            outcome.end = RunOutcome::End::WriteError;
        }
        // EndOf asks the host whether the step became too small, so a notice from this run must
        // not reach the next one. It is dropped only after WriteOutputs, since the HDF5 record
        // asks EndOf too.
        host.ForgetRunNotices();
        return outcome;
    }

    std::vector<std::string> StateNames() const { return document.Simulation()->stateNames; }
    const std::string& SimulationPath() const { return document.simulationPath; }
    // Accepts the names AssignValue can resolve: a listed parameter or state, "disc. state", or a
    // model's own name that ListNameOf turns into a listed one. This lets names be tested before a
    // value is assigned.
    bool KnowsName(const std::string& name) const
    {
        const SSimulation& simulation = *document.Simulation();
        const auto listed = [&](const std::string& candidate) {
            const auto in = [&](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), candidate) != names.end();
            };
            return in(simulation.paramNames) || in(simulation.stateNames);
        };
        return listed(name) || name == "disc. state" || listed(simulation.ListNameOf(name));
    }
    // Native code of the user's: a model library or an FMU.
    bool SimulationIsLibrary() const
    {
        // With no simulation loaded both casts of the null pointer give null, so the answer is
        // false.
        const SSimulation* simulation = document.Simulation();
        return dynamic_cast<const SSimulationDLL*>(simulation) != nullptr ||
               dynamic_cast<const SSimulationFMU*>(simulation) != nullptr;
    }

    // Gives a source that hands out copies of the loaded equations, so that other sessions need
    // not load the file again. It is null when the simulation is of another kind.
    CQuorvaDoc::SimulationSource EquationCopies() const
    {
        const auto* equations = dynamic_cast<const SSimulationDyn*>(document.Simulation());
        if (equations == nullptr) {
            return nullptr;
        }
        // The source keeps its own copy of the path but only a pointer to the equations, so it may
        // be called only while this document holds its simulation. For another path it returns
        // null instead of a wrong model.
        return [equations, path = document.simulationPath](const std::string& asked) -> std::shared_ptr<SSimulation> {
            if (asked != path) {
                return nullptr;
            }
            return equations->Copy();
        };
    }

private:
    RunOutcome::End EndOf(const SOdeStatistics& statistics) const
    {
        // The small-step case is tested first, on the host's notice as well as the controller's
        // result, so it wins over a plain solver failure.
        if (host.SawStepTooSmall() || statistics.end == SOdeRunEnd::StepTooSmall) {
            return RunOutcome::End::StepSizeGuard;
        }
        if (statistics.end == SOdeRunEnd::SolverFailed) {
            return RunOutcome::End::SolverFailure;
        }
        return RunOutcome::End::Finished;
    }

    // Always returns false, so that a caller can report and fail in one expression, as in "return
    // written || Fail(text)".
    bool Fail(const std::string& text)
    {
        sink.Error("kinovo-run: " + text);
        return false;
    }

    bool Load()
    {
        // The number of messages before the load is noted because opening can succeed and still
        // have complained. A project that raised even one message is refused as incomplete, so no
        // run is made from half of it.
        const std::size_t messagesBefore = host.messages.size();
        if (!options.project.empty()) {
            if (!document.OnOpenDocument(options.project)) {
                return false;
            }
            if (host.messages.size() != messagesBefore) {
                return Fail("the project '" + options.project + "' did not load completely");
            }
            // Both checks need the paths the project names, which are known only once it is open.
            if (!ProjectLibraryAllowed() || !ProjectInputsKept()) {
                return false;
            }
        } else if (!document.OnLoadSimulation(options.simulation)) {
            return Fail("cannot load the simulation '" + options.simulation + "'");
        }
        // Lines kept while loading are dropped, so that a later ShowKeptLines prints those of the
        // run and not those of the load.
        sink.ForgetKeptLines();
        if (!options.geometry.empty()) {
            if (!document.CheckGeometryCanLoad()) {
                return false;
            }
            if (!document.OnLoadGeometry(options.geometry)) {
                return Fail("cannot load the geometry '" + options.geometry + "'");
            }
            sink.ForgetKeptLines();
        }
        return true;
    }

    // --ghost N: DataSet N becomes the reference the pictures draw as ghosts.
    bool ChooseGhost()
    {
        // Chosen after the run, so the DataSet the run made can be named as well. With three
        // DataSets 0 to 2 are accepted, and 3 is refused with that range in the message.
        if (!options.ghost) {
            return true;
        }
        const SSimulation* simulation = document.Simulation();
        const auto count = simulation == nullptr ? 0LL : static_cast<long long>(simulation->dataSets.size());
        if (*options.ghost >= count) {
            return Fail("--ghost: there are " + std::to_string(count) + " DataSets (0 to " + std::to_string(count - 1) +
                        ")");
        }
        document.SetReferenceDataSet(static_cast<std::size_t>(*options.ghost));
        return true;
    }

    // Before the run: a picture that follows a body the geometry lacks would be of nothing.
    bool CheckFollow()
    {
        std::string error;
        return CheckFollowedBody(options, document, error) || Fail(error);
    }

    // A project whose model library (or FMU) was not loaded because it is not trusted
    // is refused: the run would be a different one.
    bool ProjectLibraryAllowed()
    {
        // A model library path without a loaded simulation is the sign that the load was held
        // back. Projects with other simulations, or with their library loaded, pass.
        if (!IsModelLibrary(document.simulationPath) || document.HasSimulation()) {
            return true;
        }
        return Fail("the project runs the model library '" + document.simulationPath +
                    "', which has not been allowed as it is now; open the project in Kinovo and allow it, or "
                    "give --trust-library");
    }

    // No output may overwrite the simulation or the geometry the project names.
    bool ProjectInputsKept()
    {
        // These two files can be compared with the outputs only now, since their names come from
        // the project and not from the command line.
        const std::string clash = FindOutputClash(
            OutputFilesOf(options),
            {{"the project's simulation", document.simulationPath}, {"the project's geometry", document.geometryPath}});
        return clash.empty() || Fail(clash);
    }

    bool ApplySettings()
    {
        // With none of the six options given the document is left alone, and OnSolverProperties is
        // not called.
        if (!options.solver && !options.absTol && !options.relTol && !options.minStep && !options.totalTime &&
            !options.timeStep) {
            return true;
        }
        // Starts from the document's current settings, so an option that is not given keeps its
        // value: with only relTol given, the integrator, absTol and the times go back as they
        // were.
        SolverSettings settings = document.CurrentSolverSettings();
        settings.solverName = options.solver.value_or(settings.solverName);
        settings.absTol = options.absTol.value_or(settings.absTol);
        settings.relTol = options.relTol.value_or(settings.relTol);
        settings.minStep = options.minStep.value_or(settings.minStep);
        settings.totalTime = options.totalTime.value_or(settings.totalTime);
        settings.timeStep = options.timeStep.value_or(settings.timeStep);
        document.OnSolverProperties(settings);
        return true;
    }

    // Sets the values in the order given, so a name given twice ends with its last value. An
    // unknown name stops the loop, and the assignments before it stay made.
    bool ApplyAssignments(const std::vector<std::pair<std::string, double>>& assignments)
    {
        SSimulation* simulation = document.Simulation();
        // A missing simulation is an error only when there is something to assign; with an empty
        // list the loop below never follows the null pointer.
        if (simulation == nullptr && !assignments.empty()) {
            return Fail("--set: no simulation is loaded");
        }
        for (const auto& [name, value] : assignments) {
            if (!AssignValue(*simulation, name, value)) {
                return Fail("--set: the simulation has no parameter or state \"" + name + "\"");
            }
            document.valuesEdited = true;
        }
        if (!assignments.empty()) {
            // Called once after the whole list instead of once per value, and not at all when
            // nothing was assigned.
            document.UpdateVariables();
        }
        return true;
    }

    // A name the lists do not hold may be the model's own name of one (an FMU's).
    static bool AssignValue(SSimulation& simulation, const std::string& given, double value)
    {
        // The name as given is tried first, so a listed name wins over a model's own name with the
        // same text.
        if (AssignListed(simulation, given, value)) {
            return true;
        }
        const std::string listed = simulation.ListNameOf(given);
        // An empty answer or the same text again would bring nothing new, so the lists are
        // searched a second time only for a different name.
        return !listed.empty() && listed != given && AssignListed(simulation, listed, value);
    }

    // Searches the parameters, then the states, then the mode, and stops at the first match. A
    // name that is both a parameter and a state therefore sets the parameter.
    static bool AssignListed(SSimulation& simulation, const std::string& name, double value)
    {
        for (std::size_t i = 0; i < simulation.paramNames.size(); ++i) {
            // The index is also checked against the values, because a name list longer than its
            // vector would otherwise write past the end.
            if (simulation.paramNames[i] == name && i < simulation.params.size()) {
                simulation.params[i] = value;
                return true;
            }
        }
        for (std::size_t i = 0; i < simulation.stateNames.size(); ++i) {
            if (simulation.stateNames[i] == name && i < simulation.state.size()) {
                simulation.state[i] = value;
                return true;
            }
        }
        if (name == "disc. state") {
            simulation.discState = TruncateToInt(value);
            return true;
        }
        return false;
    }

    // Starts or continues the run, waits for its end and turns that into a status. A run that
    // could not begin is bad input; one that began and broke off is ExitRunFailed, after which Run
    // still writes the outputs.
    int RunSimulation()
    {
        const auto started = std::chrono::steady_clock::now();
        bool running = false;
        if (options.continueRun) {
            if (!document.CanContinue()) {
                Fail("--continue: the current DataSet has no rows to continue");
                return ExitBadInput;
            }
            running = document.OnContinue(true);
        } else {
            running = document.OnStart(StartAnswer::CreateNewDataSet);
        }
        if (!running) {
            Fail("the run could not be started");
            return ExitBadInput;
        }
        WaitForRun();
        // Measured from before the start until the wait is over. The accuracy check's run does not
        // touch this value, so the statistics give the time of the main run.
        runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const SOdeRunEnd end = document.Controller()->Statistics().end;
        if (host.SawStepTooSmall() || end == SOdeRunEnd::StepTooSmall || end == SOdeRunEnd::SolverFailed ||
            end == SOdeRunEnd::NothingToIntegrate) {
            // The log lines of the run say why it ended early; even --quiet shows them.
            sink.ShowKeptLines();
            return ExitRunFailed;
        }
        return ExitOk;
    }

    // Blocks until the current DataSet's run has ended, and shows progress only when standard
    // error is a terminal, --quiet is not given and no sweep is under way.
    void WaitForRun()
    {
        const bool progress = showRunProgress && !options.quiet && ::isatty(STDERR_FILENO) == 1;
        const SDataSet* target = document.CurrentDataSet();
        // Column 0 is the time. A continued run starts at its last row's time, so progress counts
        // only the new part: from 5 with a total time of 10, a row at 7.5 gives a fraction of
        // 0.25.
        const double tStart = target->rows.empty() ? 0.0 : target->rows.back()[0];
        // The shorter wait of 100 ms is for redrawing the progress; without a display it looks
        // again once a second.
        while (!host.WaitForRunEnd(document, std::chrono::milliseconds(progress ? 100 : 1000))) {
            if (progress) {
                // The row count is read once and used for both the test and the index, so the two
                // agree even if rows are added in between.
                const std::size_t rows = target->rows.size();
                const double now = rows == 0 ? tStart : target->rows[rows - 1][0];
                // A total time of zero or less gives a fraction of 0 instead of a division by
                // zero.
                const double fraction = document.totalTime > 0 ? (now - tStart) / document.totalTime : 0.0;
                sink.ShowProgress(fraction, now);
            }
        }
        if (progress) {
            sink.HideProgress();
        }
    }

    // Puts the cursor on the row the outputs are to show: the one asked for, else the last row of
    // a new run. With noRun and no row given it stays where the project had it.
    void MoveCursor()
    {
        const int rows = document.RowCount();
        if (rows == 0) {
            return;
        }
        if (options.row) {
            // Limited before the cast, as a larger number does not fit an int: 3000000000 becomes
            // 2147483647.
            document.SetTimeIndex(static_cast<int>(std::min<long long>(*options.row, 0x7fffffff)));
        } else if (!options.noRun) {
            document.SetTimeIndex(rows - 1);
        }
    }

    // Tries each output in turn, even after one has failed, so that a single bad path does not
    // cost the others. The result is false if one or more failed. The dataset, MAT, CSV and HDF5
    // files go to this run's paths; the rest take theirs from the options.
    bool WriteOutputs()
    {
        bool ok = MakeFolders();
        if (options.tree && !PrintTree()) {
            ok = false;
        }
        if (!paths.qvd.empty() && !WriteDataset()) {
            ok = false;
        }
        if (!paths.mat.empty() && !document.OnSaveMatFile(paths.mat)) {
            ok = Fail("cannot write the MAT file '" + paths.mat + "'");
        }
        if (!paths.csv.empty() && !WriteCsv()) {
            ok = false;
        }
        if (!paths.h5.empty() && !WriteH5()) {
            ok = false;
        }
        if (!options.events.empty() && !WriteEvents()) {
            ok = false;
        }
        if (!options.saveProject.empty() && !document.OnSaveDocument(options.saveProject)) {
            ok = false;
        }
        if (std::string error; !options.plot.empty() &&
                               !WritePlot(document, options.plot, options.plotNames, options.width, options.height, error)) {
            ok = Fail("--plot: " + error);
        }
        // Pictures, videos and statistics are left out here for the runs of a sweep, which would
        // otherwise write the same file again for each run.
        if (!options.image.empty() && !options.IsSweep() && !WriteImage()) {
            ok = false;
        }
        if (std::string error; !options.video.empty() && !options.IsSweep() &&
                               !WriteSceneVideo(options, document, sink,
                                                !options.quiet && ::isatty(STDERR_FILENO) == 1, error)) {
            ok = Fail(error);
        }
        if (options.stats && !options.IsSweep() && !PrintStatistics()) {
            ok = false;
        }
        return ok;
    }

    // The folders of this run's output files (a sweep's differ from run to run).
    bool MakeFolders()
    {
        const std::string* const outputs[] = {&paths.qvd,   &paths.mat,   &paths.csv,    &paths.h5,
                                               &options.saveProject, &options.plot, &options.image, &options.video};
        for (const std::string* path : outputs) {
            // Standard output has no folder to make, and an empty path means the output was not
            // asked for.
            if (std::string error; !path->empty() && *path != standardOutputName && !MakeFoldersFor(*path, error)) {
                return Fail(error);
            }
        }
        return true;
    }

    bool WriteImage()
    {
        if (document.Geometry() == nullptr) {
            return Fail("--image: no geometry is loaded");
        }
        std::string error;
        if (!WriteSceneImage(options, document, error)) {
            return Fail(error);
        }
        return true;
    }

    bool PrintTree()
    {
        if (document.Geometry() == nullptr) {
            return Fail("--tree: no geometry is loaded");
        }
        std::string text;
        // The geometry's lines come first and the simulation's follow, so both appear as one tree
        // text.
        std::vector<ModelTreeLine> lines = ModelTreeLines(document.Geometry());
        for (ModelTreeLine& line : SimulationTreeLines(document.Simulation())) {
            lines.push_back(std::move(line));
        }
        for (const ModelTreeLine& line : lines) {
            // Two blanks per level: a line at depth 3 starts after six.
            text.append(static_cast<std::size_t>(2 * line.depth), ' ');
            text += ModelTreeLineText(line, document.numberFormat);
            text += '\n';
        }
        return Report(options, text) || Fail("--tree: the tree could not be written");
    }

    bool WriteDataset()
    {
        // A real path goes through the document's own saving. Standard output is written from the
        // current DataSet instead, and needs the check for a simulation because that is
        // dereferenced directly.
        if (paths.qvd != standardOutputName) {
            return document.OnSaveDataset(paths.qvd) || Fail("cannot write the dataset file '" + paths.qvd + "'");
        }
        if (!document.HasSimulation()) {
            return Fail("--qvd: no simulation is loaded");
        }
        const SSimulation& simulation = *document.Simulation();
        const SDataSet& dataSet = *document.CurrentDataSet();
        std::string error;
        if (!WriteOutput(
                paths.qvd, [&](std::ostream& out) { return simulation.WriteDataSet(out, dataSet); }, error)) {
            return Fail("cannot write the dataset: " + error);
        }
        return true;
    }

    bool WriteCsv()
    {
        if (!document.HasSimulation()) {
            return Fail("--csv: no simulation is loaded");
        }
        SSimulation& simulation = *document.Simulation();
        const SDataSet& dataSet = *document.CurrentDataSet();
        std::string error;
        const bool written = WriteOutput(
            paths.csv,
            [&](std::ostream& out) {
                WriteCsvTo(out, simulation, dataSet);
                // The state of the stream after the last row decides whether the file counts as
                // written.
                return static_cast<bool>(out);
            },
            error);
        if (options.outputs) {
            // The per-row outputs moved the simulation's state; put the cursor's row back.
            document.SetTimeIndex(static_cast<int>(document.timeIndex));
        }
        // Looked at only after the cursor was put back, so a failed write does not leave the
        // simulation at some other row.
        if (!written) {
            return Fail("cannot write the CSV file '" + paths.csv + "': " + error);
        }
        return true;
    }

    bool WriteH5()
    {
        if (!document.HasSimulation()) {
            return Fail("--h5: no simulation is loaded");
        }
        std::string error;
        // Writes to whatever path it is handed, so the same steps serve for replacing the user's
        // file and for writing a sweep's part directly.
        const auto writeTo = [&](const std::string& path) {
            results::H5ResultFile file(path, SimulationRecord());
            if (!file.Valid()) {
                error = "the file cannot be made";
                return false;
            }
            // Closing is part of the result, because data still held back may fail only then. If
            // WriteRun fails, Close is not called here and the error text stays that of the write.
            return file.WriteRun(paths.h5Run, *document.Simulation(), *document.CurrentDataSet(), RunRecord(),
                                 options.outputs, error) &&
                   file.Close(error);
        };
        // A sweep's run goes to its private folder, gathered from there when the sweep
        // ends: no file of the user's to keep, nothing to flush to the disk run by run.
        const bool written =
            options.h5Parts.empty() ? ReplaceFileAtomically(paths.h5, writeTo, error) : writeTo(paths.h5);
        // Computing the outputs can move the simulation to other rows, so the cursor's row is set
        // again, whether or not the file was written.
        if (options.outputs) {
            document.SetTimeIndex(static_cast<int>(document.timeIndex));
        }
        if (!written) {
            return Fail("cannot write the HDF5 file '" + paths.h5 + "': " + error);
        }
        return true;
    }

    // What a result file says of the loaded simulation; its file is hashed once per
    // session, not at every run of a sweep.
    const results::FileRecord& SimulationRecord()
    {
        // The record is made anew only when there is none or the document's simulation has another
        // path. A file changed on disk under the same path keeps its first hash for this session.
        if (!simulationRecord || simulationRecordPath != document.simulationPath) {
            simulationRecord = ResultFileRecord(document.simulationPath, 1, {}, {});
            simulationRecordPath = document.simulationPath;
        }
        return *simulationRecord;
    }

    // How the current DataSet's run was made and ended.
    results::RunRecord RunRecord() const
    {
        const SolverSettings settings = document.CurrentSolverSettings();
        const SOdeController* controller = document.Controller();
        // Without a controller the default statistics are used, so the record can still be filled
        // in.
        const SOdeStatistics statistics = controller != nullptr ? controller->Statistics() : SOdeStatistics{};
        results::RunRecord run;
        run.solver = settings.solverName;
        run.absTol = settings.absTol;
        run.relTol = settings.relTol;
        run.dt = settings.timeStep;
        run.totalTime = settings.totalTime;
        // The case of no run is settled here, because EndOf has no answer for it and would give
        // Finished.
        run.end = statistics.end == SOdeRunEnd::NotRun ? "not run" : EndText(EndOf(statistics));
        run.steps = statistics.steps;
        run.failedSteps = statistics.failedSteps;
        run.rhsEvaluations = statistics.rhsEvaluations;
        run.events = statistics.events;
        run.runSeconds = runSeconds;
        return run;
    }

    // --compare and --compare-datasets: the table on standard output.
    int CompareRuns()
    {
        SSimulation& simulation = *document.Simulation();
        // Owns the DataSets read from files. The two plain pointers below point into it or into
        // the simulation, so it must live until the table is made.
        std::vector<std::unique_ptr<SDataSet>> read;
        const SDataSet* current = nullptr;
        const SDataSet* reference = nullptr;
        if (!options.compareFiles.empty()) {
            for (const std::string& path : options.compareFiles) {
                // Each is made for this simulation's number of parameters and states before the
                // file is read into it.
                auto dataSet = std::make_unique<SDataSet>(static_cast<int>(simulation.paramNames.size()),
                                                          static_cast<int>(simulation.stateNames.size()));
                std::ifstream in(path);
                if (!in || !simulation.ReadDataSet(in, *dataSet)) {
                    Fail("--compare: cannot read the dataset file '" + path + "' for this simulation");
                    return ExitBadInput;
                }
                read.push_back(std::move(dataSet));
            }
            // The first file is the run under comparison and the second its reference, the same
            // order as the pair of DataSet numbers below.
            current = read[0].get();
            reference = read[1].get();
        } else {
            const auto [i, j] = *options.compareDataSets;
            const auto count = static_cast<long long>(simulation.dataSets.size());
            if (i >= count || j >= count) {
                Fail("--compare-datasets: the project has " + std::to_string(count) + " DataSets (0 to " +
                     std::to_string(count - 1) + ")");
                return ExitBadInput;
            }
            current = simulation.dataSets[static_cast<std::size_t>(i)].get();
            reference = simulation.dataSets[static_cast<std::size_t>(j)].get();
        }
        // The namespace is written out because this method has the same name and would hide the
        // free function.
        const RunComparison comparison = kinovo::CompareRuns(*current, *reference, simulation.stateNames);
        // Having no common times is told to the user but is not a failure: the table is still
        // printed and the status is ExitOk.
        if (comparison.comparedRows == 0) {
            sink.Error("kinovo-run: the two runs have no times in common: nothing was compared");
        }
        const std::string text = ComparisonCsv(comparison);
        // Output is buffered, so a full disk or a closed pipe may show only when flushing; both
        // calls have to succeed.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            Fail("--compare: standard output could not be written");
            return ExitBadInput;
        }
        return ExitOk;
    }

    // --check-accuracy: the table and the verdict on standard error.
    int CheckAccuracy()
    {
        if (!document.CanCheckAccuracy()) {
            Fail("--check-accuracy: the current DataSet has no run of two rows or more to check");
            return ExitBadInput;
        }
        // The index is noted before the check starts, since the check brings a DataSet of its own
        // and the checked one must be made current again.
        const std::size_t checked = document.Simulation()->currentDataSet;
        if (!document.OnCheckAccuracy()) {
            Fail("--check-accuracy: the check run could not be started");
            return ExitBadInput;
        }
        WaitForRun();
        // The outputs are the checked run's; the check's DataSet stays in the project.
        document.SetCurrentDataSet(checked);
        const std::optional<AccuracyReport>& report = document.LastAccuracyReport();
        if (!report) {
            Fail("--check-accuracy: the check run gave no result");
            return ExitBadInput;
        }
        // The document wrote the table and the verdict to the log, which is standard
        // error; --quiet keeps log lines back, but not these.
        sink.ShowKeptLines();
        return report->resolved ? ExitOk : ExitCheckFailed;
    }

    bool WriteEvents()
    {
        if (!document.HasSimulation()) {
            return Fail("--events: no simulation is loaded");
        }
        // A run without events still gives a table, with the header line alone.
        const std::vector<SRunEvent> records = document.CurrentDataSet()->events.Records();
        std::string error;
        const bool written = WriteOutput(
            options.events,
            [&](std::ostream& out) {
                out << eventTableHeader << '\n';
                for (const SRunEvent& record : records) {
                    out << EventTableLine(record) << '\n';
                }
                return static_cast<bool>(out);
            },
            error);
        return written || Fail("cannot write the event table '" + options.events + "': " + error);
    }

    // Null pointers switch the optional columns off: without the outputs option the writer never
    // touches the simulation, and without the diagnostics option it adds no solver columns.
    void WriteCsvTo(std::ostream& out, SSimulation& simulation, const SDataSet& dataSet) const
    {
        CsvWriter writer(out, options.outputs ? &simulation : nullptr, options.diagnostics ? &dataSet : nullptr);
        WriteResult(simulation, dataSet, writer);
    }

    // Reports the solver, its counts and the run time, with one more line for simulations made
    // from equations. Without a controller the counts are zero and the solver's name comes from
    // the settings.
    bool PrintStatistics()
    {
        const SOdeController* controller = document.Controller();
        const SolverSettings settings = document.CurrentSolverSettings();
        // A project without a simulation has no controller and so nothing to report.
        const SOdeStatistics statistics = controller != nullptr ? controller->Statistics() : SOdeStatistics{};
        static const char* const names[] = {"ode45", "ode23", "ode113", "ode15s", "ode23s", "none"};
        const bool ran = statistics.end != SOdeRunEnd::NotRun;
        // The kind is an index into the six names, so it is tested against 0 to 5 first; kind 3
        // gives "ode15s". If nothing ran or the kind lies outside, the chosen setting is named
        // instead.
        const std::string solver = ran && statistics.solverKind >= 0 && statistics.solverKind <= 5
                                       ? names[statistics.solverKind]
                                       : settings.solverName;
        char text[512];
        // snprintf stops at the size of the buffer, so a very long solver name shortens the text
        // instead of overrunning it.
        std::snprintf(text, sizeof text,
                      "solver: %s\nsteps: %ld\nrhs evaluations: %ld\nevents: %ld\nrows: %d\nrun time: %.6f s\n",
                      solver.c_str(),
                      statistics.steps, statistics.rhsEvaluations, statistics.events, document.RowCount(),
                      runSeconds);
        std::string report = text;
        if (auto* equations = dynamic_cast<SSimulationDyn*>(document.Simulation())) {
            report += equations->RunsCompiled()
                          ? "equations: compiled (" + std::to_string(equations->CompiledCalls()) + " native evaluations)\n"
                          : std::string("equations: interpreted\n");
        }
        return Report(options, report) || Fail("--stats: the statistics could not be written");
    }

    // Options and sink are only referred to, so both must outlive the batch.
    const RunnerOptions& options;
    ConsoleSink& sink;
    // Declared before the document, which is built with it; members are destroyed in reverse
    // order, so the host is still there while the document goes.
    RunnerHost host;
    CQuorvaDoc document;
    double runSeconds = 0.0;
    OutputPaths paths;
    std::optional<results::FileRecord> simulationRecord;
    std::string simulationRecordPath;
    // Switched off by the first RunOnce and not on again: the runs of a sweep show no progress
    // line of their own.
    bool showRunProgress = true;
    bool firstSweepRun = true;
    std::vector<double> startState;
    std::vector<double> startParams;
    int startDiscState = 0;
};

BatchSession::BatchSession(const RunnerOptions& options, ConsoleSink& sink, CQuorvaDoc::SimulationSource equations)
    : batch(std::make_unique<Batch>(options, sink, std::move(equations)))
{
    // A sweep's job does nothing but wait while its run goes on.
    batch->RunOnCallingThread();
}

// Defined here, where Batch is a complete type, as the unique_ptr needs that to delete it.
BatchSession::~BatchSession() = default;

// The start values are noted only after a successful load, and after the --set values were
// applied, so these hold for each run unless its own assignments change them.
bool BatchSession::Prepare()
{
    if (!batch->Prepare()) {
        return false;
    }
    batch->RememberStart();
    return true;
}

RunOutcome BatchSession::RunOnce(const std::vector<std::pair<std::string, double>>& assignments,
                                 const OutputPaths& outputs)
{
    return batch->RunOnce(assignments, outputs);
}

std::vector<std::string> BatchSession::StateNames() const { return batch->StateNames(); }
bool BatchSession::SimulationIsLibrary() const { return batch->SimulationIsLibrary(); }
const std::string& BatchSession::SimulationPath() const { return batch->SimulationPath(); }
CQuorvaDoc::SimulationSource BatchSession::EquationCopies() const { return batch->EquationCopies(); }
bool BatchSession::KnowsName(const std::string& name) const { return batch->KnowsName(name); }

// Without --trust-library the host reads the window's settings file, so answers the user gave
// there about libraries also count here. With it, loading is answered with yes.
RunnerHost::RunnerHost(ConsoleSink& sink, bool trustLibrary)
    : sink(sink), trustLibrary(trustLibrary), trustSettings(trustLibrary ? std::string() : kinovo::WindowSettingsPath())
{
    libraryLoadAnswer = trustLibrary;
}

SettingsStore& RunnerHost::Settings()
{
    // With --trust-library no answer of the window's, not even a no, stops the library.
    return trustLibrary ? HeadlessHost::Settings() : trustSettings;
}

// The message goes to the base class as well as to the console, since Load counts the host's
// messages to notice an incomplete project.
void RunnerHost::ShowMessage(const std::string& text)
{
    HeadlessHost::ShowMessage(text);
    sink.Error(text);
}

int RunBatch(const RunnerOptions& options, ConsoleSink& sink)
{
    // Declared before the batch, so it is destroyed after it and still in place while the document
    // is taken down.
    const ExitGuard guard;
    Batch batch(options, sink);
    return batch.Run();
}

} // namespace kinovo::cli
