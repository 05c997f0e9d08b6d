#pragma once
// kinovo-run's work: a headless host of the document that loads, runs and writes what
// the command line asks for.

#include "ConsoleSink.h"
#include "ExitStatus.h"
#include "RunnerOptions.h"

#include "document/HeadlessHost.h"
#include "document/WindowSettingsFile.h"
#include "document/QuorvaDoc.h"
#include "results/H5Results.h"
#include "simulation/OdeController.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kinovo::cli {

// Message boxes become error lines on standard error.
// A project's model library runs as the window's trust record allows, or with
// --trust-library; there is nobody to ask.
class RunnerHost : public HeadlessHost {
public:
    RunnerHost(ConsoleSink& sink, bool trustLibrary);
    void ShowMessage(const std::string& text) override;
    void Beep() override {}
    SettingsStore& Settings() override;

private:
    ConsoleSink& sink;
    bool trustLibrary;
    kinovo::WindowTrustSettings trustSettings;
};

// Runs everything the options ask for and returns the exit status.
int RunBatch(const RunnerOptions& options, ConsoleSink& sink);

// The files one run writes; empty names write nothing.
struct OutputPaths {
    std::string qvd;
    std::string mat;
    std::string csv;
    std::string h5;
    long h5Run = 0;  // the run's index: the group it is written to
};

// How one run of a sweep came out.
struct RunOutcome {
    enum class End { Finished, StepSizeGuard, SolverFailure, LoadError, WriteError, WorkerFailed };
    End end = End::LoadError;
    SOdeStatistics statistics;
    double runSeconds = 0.0;
    int rows = 0;                  // rows of the DataSet after the run
    std::vector<double> finalRow;  // time and states of the last row; empty without rows

    bool Failed() const { return end != End::Finished; }
};

class Batch;

// What a result file of runs of `simulationPath` says of itself (see results/H5Results.h).
results::FileRecord ResultFileRecord(const std::string& simulationPath, long runCount,
                                     std::vector<std::string> sweptNames, std::string sweep);

// One loaded simulation that runs again and again, each run from the values it had
// after loading, with the run's own values set on top: a sweep's worker.
class BatchSession {
public:
    // With `equations`, the session takes the equation file it loads from there (see
    // EquationCopies) instead of reading it.
    BatchSession(const RunnerOptions& options, ConsoleSink& sink, CQuorvaDoc::SimulationSource equations = nullptr);
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    // Loads what the options name and applies their settings and --set values; false
    // after an error line.
    bool Prepare();
    // One run with `assignments` set as by --set; writes the outputs named.
    RunOutcome RunOnce(const std::vector<std::pair<std::string, double>>& assignments, const OutputPaths& outputs);

    std::vector<std::string> StateNames() const;
    bool SimulationIsLibrary() const;
    const std::string& SimulationPath() const;
    // For the sessions of a sweep's jobs: copies of the equation file this session has
    // loaded, each made on the thread that asks for it, so that the file is read and
    // checked once. This session must keep its simulation loaded while they ask. Null
    // when what is loaded is no equation file.
    CQuorvaDoc::SimulationSource EquationCopies() const;
    // Whether --set (or a sweep) can set `name`: a parameter, a state, the time or the
    // discrete state.
    bool KnowsName(const std::string& name) const;

private:
    std::unique_ptr<Batch> batch;
};

} // namespace kinovo::cli
