#pragma once
// Results in HDF5: one file holds one run or all the runs of a sweep, each run a group
// "run_NNNNNN" (the run's index, six digits or more) with its rows, its modes and what
// reproduces it, and for a sweep a summary table. Readable without Kinovo (h5py, Octave,
// MATLAB): plain double matrices, datasets of NUL-padded fixed-length strings, attributes.
//
// A run group holds:
//   t (N), y (N x n), disc_state (N, integers), names (n, the states' names)
//   with outputs: insignals (N x i), insignal_names (i), anims (N x a), anim_names (a)
//   params (p), param_names (p), initial_states (n, the first row's states)
//   events (E x 5: row, time, event, mode_before, mode_after), event_columns, event_kinds
// and the attributes solver, abstol, reltol, dt, total_time, end, steps, failed_steps,
// rhs_evaluations, events, rows, run_time, simulation, simulation_sha256, kinovo_version.
// The file's own attributes: simulation, simulation_sha256, kinovo_version, run_count (the
// runs of the whole sweep, all shards), and for a sweep swept_names and sweep (the plan).

#include "results/H5Handle.h"

#include <cstddef>
#include <string>
#include <vector>

class SDataSet;
class SSimulation;

namespace kinovo::results {

// How a run was made and how it came out.
struct RunRecord {
    std::string solver;
    double absTol = 0;
    double relTol = 0;
    double dt = 0;
    double totalTime = 0;
    std::string end;  // "finished", "step too small", ...
    long steps = 0;
    long failedSteps = 0;
    long rhsEvaluations = 0;
    long events = 0;
    double runSeconds = 0;
};

// What every run of a file shares.
struct FileRecord {
    std::string simulation;        // the simulation file's name
    std::string simulationSha256;  // of its bytes
    std::string version;           // Kinovo's
    long runCount = 1;             // of the whole sweep, every shard included
    std::vector<std::string> sweptNames;
    std::string sweep;             // the sweep's plan, as the command line gave it
};

// "run_000042".
std::string RunGroupName(long index);

// A file being written: made at a temporary path, which the caller renames.
class H5ResultFile {
public:
    // Creates (truncates) the file; Valid() tells whether it worked.
    H5ResultFile(const std::string& path, const FileRecord& record);
    bool Valid() const { return file.Valid(); }

    // Writes the group of one run: every row of `dataSet`, with the input signals and
    // animation variables computed at each row when `outputs` (this moves the simulation's
    // time index). False (and `error`) on a failure.
    bool WriteRun(long index, SSimulation& simulation, const SDataSet& dataSet, const RunRecord& run, bool outputs,
                  std::string& error);
    // Copies the run group `index` from another result file.
    bool CopyRun(const std::string& fromPath, long index, std::string& error);
    // The sweep's summary: a double matrix with a row per run and the columns named.
    // Columns that hold text (the run's end) are written as a string dataset of their own
    // ("summary_<column>") and as NaN in the matrix.
    bool WriteSummary(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows,
                      std::string& error);
    // Flushes and closes; false when the file is not complete.
    bool Close(std::string& error);

private:
    FileRecord fileRecord;
    H5Handle file;
};

// What a result file's root says of itself, and which runs it holds.
struct ResultFileContents {
    FileRecord record;
    std::vector<long> runs;  // indices, ascending
    std::vector<std::string> summaryColumns;
    std::vector<std::vector<std::string>> summaryRows;  // as texts, in the file's order
};

// Reads the root of a result file; false (and `error`) when it is no result file of ours.
bool ReadResultFile(const std::string& path, ResultFileContents& contents, std::string& error);

} // namespace kinovo::results
