#pragma once
// Runs a parameter sweep: every run of the plan (or of this shard of it), several at a
// time, each writing its own output files, and a summary line per run.
//
// Equation-file runs go to threads of this process. The file is read and checked once;
// each thread runs its own copy of the simulation again and again. A model library may
// keep global state, so its runs go to worker processes instead: one library instance
// per process, each process running its share of the runs one after the other.

#include "BatchRunner.h"
#include "ConsoleSink.h"
#include "RunnerOptions.h"

#include <string>
#include <vector>

namespace kinovo::cli {

// The exit status: 0 when every run finished, 1 when any failed, 2 when the sweep could
// not start. `argv` is the program's own command line, passed on to worker processes.
int RunSweep(const RunnerOptions& options, ConsoleSink& sink, const std::vector<std::string>& argv);

// One line of the summary for a run (no line break), and the header line.
std::string SummaryHeader(const SweepPlan& plan, const std::vector<std::string>& stateNames);
std::string SummaryLine(const SweepPlan& plan, const SweepRun& run, const RunOutcome& outcome);
const char* EndText(RunOutcome::End end);

} // namespace kinovo::cli
