#pragma once
// The accuracy check: a run done again from the same first row, parameters and time step
// with both tolerances divided by 100, and the verdict on whether the first run was
// resolved — every state's deviation from the finer run within 10 × (absTol + relTol ·
// |value|) of the tolerances asked for, and the same number of events.

#include "simulation/RunComparison.h"

#include <string>
#include <vector>

class SDataSet;

namespace kinovo {

// The tolerances of the check run: a hundredth, not below 1e-14.
double CheckTolerance(double asked);

struct AccuracyReport {
    bool resolved = false;
    std::string verdict;             // "resolved: …" or "not resolved: …"
    std::vector<std::string> table;  // a header and one line per state
    RunComparison comparison;
};

// `run` against the finer `check` of it; `checkReachedEnd` false when the check run
// ended early (guard, failure, stop).
AccuracyReport JudgeAccuracy(const SDataSet& run, const SDataSet& check, const std::vector<std::string>& stateNames,
                             double absTol, double relTol, bool checkReachedEnd);

} // namespace kinovo
