/*
 * Judges whether a run's tolerances were tight enough by repeating it with finer ones and
 * comparing the two results. OnCheckAccuracy adds a DataSet for the repeat, records both positions
 * and the original tolerances in accuracyCheck, and starts the controller. FinishAccuracyCheck
 * must follow once that run has ended: it clears the record, has JudgeAccuracy compare the two
 * DataSets, and logs the table and verdict. The remaining methods keep a reference DataSet, held
 * as a bare pointer into the simulation's list, against which the current one can be compared.
 */
#include "document/AccuracyCheck.h"

#include "document/NumberText.h"
#include "document/QuorvaDoc.h"
#include "simulation/DataSet.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"
#include "support/Log.h"

#include <algorithm>
#include <cmath>

namespace kinovo {
namespace {

constexpr double kFinestTolerance = 1e-14;
constexpr double kToleranceFactor = 100.0;
constexpr double kAllowedMultiple = 10.0;

std::string Short(double value)
{
    return FormatWith("%.6g", value);
}

} // namespace

// Divides by 100 but stops at the floor: 1e-6 gives 1e-8, while 1e-13 would give 1e-15 and is
// raised to 1e-14.
double CheckTolerance(double asked)
{
    return std::max(asked / kToleranceFactor, kFinestTolerance);
}

// The deviations are measured against absTol and relTol, which have to be the tolerances the run
// was asked for, not the finer ones of the check. The table is filled even when the verdict is
// "not resolved".
AccuracyReport JudgeAccuracy(const SDataSet& run, const SDataSet& check, const std::vector<std::string>& stateNames,
                             double absTol, double relTol, bool checkReachedEnd)
{
    AccuracyReport report;
    report.comparison = CompareRuns(run, check, stateNames, absTol, relTol);
    report.table.push_back("name,max_abs_deviation,time_of_max,of_allowed");
    const StateDifference* worst = nullptr;
    for (const StateDifference& state : report.comparison.states) {
        // The last column is the share of the allowance used: a worst ratio of 5 against the
        // allowed 10 prints 0.5, and anything above 1 fails.
        report.table.push_back(state.name + "," + Short(state.maxAbsDifference) + "," + Short(state.timeOfMax) + "," +
                               Short(state.worstRatio / kAllowedMultiple));
        // A NaN ratio takes over as worst and then stays, since no later number compares greater
        // than NaN.
        if (worst == nullptr || state.worstRatio > worst->worstRatio || std::isnan(state.worstRatio)) {
            worst = &state;
        }
    }
    const std::size_t runEvents = LocatedEventCount(run);
    const std::size_t checkEvents = LocatedEventCount(check);
    // The first cause that applies gives the verdict, so a state's deviation is blamed only when
    // the check reached its end, the event counts agree and there are rows to compare.
    if (!checkReachedEnd) {
        report.verdict = "not resolved: the run with the finer tolerances did not reach its end";
    } else if (runEvents != checkEvents) {
        report.verdict = "not resolved: events differ (" + std::to_string(runEvents) + " in the run, " +
                         std::to_string(checkEvents) + " with the tolerances divided by 100)";
    } else if (report.comparison.comparedRows == 0 || worst == nullptr) {
        // Written as a negated <= so that a NaN ratio lands here; a plain > would let it through
        // as resolved.
        report.verdict = "not resolved: the runs have no times in common";
    } else if (!(worst->worstRatio <= kAllowedMultiple)) {
        report.verdict = "not resolved: " + worst->name + " deviates by " + Short(std::fabs(worst->differenceAtWorst)) +
                         " at t = " + Short(worst->timeOfWorst) +
                         ": tighten the tolerances or reduce the maximum step";
    } else {
        report.resolved = true;
        report.verdict = "resolved: every state is within 10 x (AbsTol + RelTol |value|); the largest deviation is " +
                         Short(worst->worstRatio / kAllowedMultiple) + " of that (" + worst->name + " at t = " +
                         Short(worst->timeOfWorst) + ")";
    }
    return report;
}

} // namespace kinovo

// Two rows are the minimum because the repeat takes its start time from the first and its end time
// from the last. A check still pending in accuracyCheck blocks another.
bool CQuorvaDoc::CanCheckAccuracy() const
{
    const SDataSet* dataSet = CurrentDataSet();
    return simulation && controller && ControllerIdle() && !accuracyCheck && dataSet != nullptr &&
           dataSet->rows.size() >= 2 && CurrentSolverSettings().solverApplies && simulation->StateCount() > 0;
}

bool CQuorvaDoc::OnCheckAccuracy()
{
    if (!CanCheckAccuracy()) {
        return false;
    }
    const std::size_t original = simulation->currentDataSet;
    // Refers to the DataSet itself, not to its slot in the list, so it stays valid when push_back
    // below moves the slots.
    const SDataSet& run = *simulation->dataSets[original];
    const SolverSettings settings = CurrentSolverSettings();
    const double absTol = kinovo::CheckTolerance(settings.absTol);
    const double relTol = kinovo::CheckTolerance(settings.relTol);
    // Column 0 of a row is the time and the rest is the state, hence first + 1 and columnCount - 1
    // for the initial state below.
    const double* first = run.rows[0];
    const double tStart = first[0];
    const double tEnd = run.rows.back()[0];
    const double dt = run.dt > 0.0 ? run.dt : timeStep;

    auto check = std::make_unique<SDataSet>(static_cast<int>(simulation->paramNames.size()), run.columnCount);
    check->Reset(dt, std::span<const double>(run.params),
                 std::span<const double>(first, static_cast<std::size_t>(run.columnCount)), run.startDiscState);
    check->SetComment("Accuracy check of DataSet " + std::to_string(original + 1) + " (AbsTol " + kinovo::Short(absTol) +
                      ", RelTol " + kinovo::Short(relTol) + ")");
    simulation->dataSets.push_back(std::move(check));
    const std::size_t target = simulation->dataSets.size() - 1;
    // Keeps the project's tolerances, not the divided ones, because the deviations are judged
    // against what was asked for.
    accuracyCheck = AccuracyCheckRun{original, target, settings.absTol, settings.relTol};
    SetCurrentDataSet(target);

    SDataSet& checkSet = *simulation->dataSets[target];
    controller->SetTimes(tStart, dt, tEnd);
    controller->SetTarget(&checkSet);
    controller->SetParams(std::span<const double>(checkSet.params));
    controller->SetInitialState(std::span<const double>(first + 1, static_cast<std::size_t>(run.columnCount - 1)));
    controller->SetDiscState(run.startDiscState);
    controller->SetTolerances(absTol, relTol);
    kinovo::LogLine("Checking the accuracy of DataSet " + std::to_string(original + 1) + ": the run again with AbsTol " +
                    kinovo::Short(absTol) + " and RelTol " + kinovo::Short(relTol));
    // One slider step per output interval: from 0 to 10 with dt 0.5 the range is 0 to 20.
    host.SetSliderRange(0, kinovo::TruncateToInt((tEnd - tStart) / dt));
    SetModifiedFlag();
    const bool started = controller->Run();
    // The run took its copy of the settings; the next runs use the project's own.
    controller->SetTolerances(settings.absTol, settings.relTol);
    // Without a run there is nothing to finish, and a record left behind would make
    // CanCheckAccuracy refuse from then on.
    if (!started) {
        accuracyCheck.reset();
    }
    return started;
}

void CQuorvaDoc::FinishAccuracyCheck()
{
    if (!accuracyCheck || !simulation) {
        return;
    }
    // Copied and cleared before the early return below, so that a check whose DataSets are gone
    // doesn't block the next one.
    const AccuracyCheckRun check = *accuracyCheck;
    accuracyCheck.reset();
    if (check.check >= simulation->dataSets.size() || check.original >= simulation->dataSets.size()) {
        return;
    }
    const SOdeStatistics statistics = controller->Statistics();
    const bool reachedEnd = statistics.end == SOdeRunEnd::Finished;
    lastAccuracyReport = kinovo::JudgeAccuracy(*simulation->dataSets[check.original], *simulation->dataSets[check.check],
                                               simulation->stateNames, check.absTol, check.relTol, reachedEnd);
    for (const std::string& line : lastAccuracyReport->table) {
        kinovo::LogLine(line);
    }
    kinovo::LogLine(lastAccuracyReport->verdict);
}

void CQuorvaDoc::SetReferenceDataSet(std::size_t position)
{
    if (simulation && position < simulation->dataSets.size()) {
        referenceDataSet = simulation->dataSets[position].get();
        UpdateAllViews(HintRowsChanged);
    }
}

void CQuorvaDoc::ClearReferenceDataSet()
{
    referenceDataSet = nullptr;
    UpdateAllViews(HintRowsChanged);
}

// Position 0 is also the answer when there is no reference or it is no longer in the list;
// ReferenceDataSet tells these cases apart.
std::size_t CQuorvaDoc::ReferencePosition() const
{
    if (!simulation) {
        return 0;
    }
    for (std::size_t i = 0; i < simulation->dataSets.size(); ++i) {
        if (simulation->dataSets[i].get() == referenceDataSet) {
            return i;
        }
    }
    return 0;
}

// Null when there is no reference, when it is the current DataSet, or when it has left the list.
// The stored pointer is only compared by address here, never followed, as its DataSet may have
// been deleted.
const SDataSet* CQuorvaDoc::ReferenceDataSet() const
{
    if (!simulation || referenceDataSet == nullptr || referenceDataSet == CurrentDataSet()) {
        return nullptr;
    }
    // A DataSet deleted since keeps its address out of the list.
    const auto& list = simulation->dataSets;
    const bool alive = std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.get() == referenceDataSet; });
    return alive ? referenceDataSet : nullptr;
}

std::optional<kinovo::RunComparison> CQuorvaDoc::CompareWithReference() const
{
    const SDataSet* reference = ReferenceDataSet();
    const SDataSet* current = CurrentDataSet();
    if (reference == nullptr || current == nullptr) {
        return std::nullopt;
    }
    // A reference that isn't null implies a simulation, so stateNames can be read without another
    // test.
    return kinovo::CompareRuns(*current, *reference, simulation->stateNames);
}
