#include "simulation/StiffnessHint.h"

#include "simulation/DataSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kinovo {
namespace {

// A step this many times below the step the accuracy asked for would allow is held by
// something else. A method of order p keeps its local error near the tolerance with steps
// of about timeScale · tol^(1 / (p + 1)).
constexpr double kPinnedRatio = 50.0;
// At a stability limit the step either keeps failing (at least this share of the
// attempts rejected) or is held flat (the step in force within this factor over the
// stretch) while the solution moves on.
constexpr double kRejectedShare = 0.005;
constexpr double kFlatStep = 2.0;
// A stretch long enough to tell: rows and accepted steps.
constexpr std::size_t kStretchRows = 20;
constexpr long kStretchSteps = 200;
// Many steps to each row: the work a stiff solver would save.
constexpr std::size_t kStepsPerRow = 20;
// The orders up to which tol^(1 / (p + 1)) is kept in a table (ode113's reach 12).
constexpr int kCommonOrders = 16;

// The time the fastest-moving state would take to cross its whole range at the rate it
// moved around row j: its change from row j-1 and, where there is a row after, the
// change of that change, so that rows too far apart for the motion (which then jumps
// about between them) do not pass for a slow solution.
double TimeScale(const SStateSet& set, std::size_t j, const std::vector<double>& ranges)
{
    const double* row = set.rows[j];
    const double* before = set.rows[j - 1];
    const double* after = j + 1 < set.rows.size() ? set.rows[j + 1] : nullptr;
    const double dt = row[0] - before[0];
    double scale = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        double change = std::fabs(row[i + 1] - before[i + 1]);
        if (after != nullptr) {
            change = std::max(change, std::fabs(after[i + 1] - 2.0 * row[i + 1] + before[i + 1]));
        }
        if (change > 0.0 && ranges[i] > 0.0) {
            scale = std::min(scale, ranges[i] * dt / change);
        }
    }
    return scale;
}

// Whether some kStretchRows or more consecutive rows, each with steps and an order, have
// kStepsPerRow steps to a row on average. Every stretch that passes is such a run of rows,
// so without one the rows' values need not be read.
// Within a run of such rows, surplus(k) is the steps beyond kStepsPerRow a row over its
// first k rows; the rows after the a-th up to the k-th pass when surplus(k) >= surplus(a)
// for some a <= k - kStretchRows. `recent` keeps surplus(m) at m % kStretchRows for the
// last kStretchRows values of m, which is all the test needs.
bool SomeRowsTakeManySteps(const SStateSet& set, std::size_t fromRow)
{
    std::array<long, kStretchRows> recent{};
    std::size_t k = 0;      // rows of the current run so far
    long lowestBefore = 0;  // the least surplus(a) with a <= k - kStretchRows
    for (std::size_t j = fromRow + 1; j < set.rows.size(); ++j) {
        const std::optional<SStateSet::Diagnostics> diagnostics = set.RowDiagnostics(j);
        if (!diagnostics || diagnostics->acceptedSteps <= 0 || diagnostics->order <= 0) {
            k = 0;
            recent[0] = 0;
            continue;
        }
        const long surplus = recent[k % kStretchRows] + diagnostics->acceptedSteps - static_cast<long>(kStepsPerRow);
        ++k;
        if (k >= kStretchRows) {
            const long windowStart = recent[k % kStretchRows];  // surplus(k - kStretchRows)
            lowestBefore = k == kStretchRows ? windowStart : std::min(lowestBefore, windowStart);
            if (surplus >= lowestBefore) {
                return true;
            }
        }
        recent[k % kStretchRows] = surplus;
    }
    return false;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

} // namespace

std::optional<std::string> StiffnessHint(const SStateSet& set, std::size_t fromRow, std::string_view solverName,
                                         double relTol)
{
    const std::size_t rows = set.rows.size();
    const std::size_t states = set.columnCount > 1 ? static_cast<std::size_t>(set.columnCount - 1) : 0;
    if (states == 0 || rows < fromRow + kStretchRows + 1 || !SomeRowsTakeManySteps(set, fromRow)) {
        return std::nullopt;
    }
    std::vector<double> low(states, std::numeric_limits<double>::infinity());
    std::vector<double> high(states, -std::numeric_limits<double>::infinity());
    for (std::size_t j = fromRow; j < rows; ++j) {
        for (std::size_t i = 0; i < states; ++i) {
            low[i] = std::min(low[i], set.rows[j][i + 1]);
            high[i] = std::max(high[i], set.rows[j][i + 1]);
        }
    }
    std::vector<double> ranges(states);
    for (std::size_t i = 0; i < states; ++i) {
        ranges[i] = std::isfinite(high[i] - low[i]) ? high[i] - low[i] : 0.0;
    }

    // The longest stretch of rows whose steps were pinned far below the time scale.
    std::size_t start = 0;
    std::size_t length = 0;
    long accepted = 0;
    long rejected = 0;
    double lowestStep = 0.0;
    double highestStep = 0.0;
    double smallestScale = std::numeric_limits<double>::infinity();
    double stepSum = 0.0;
    // tol^(1 / (p + 1)) for the orders the solvers have, worked out once rather than per row.
    std::array<double, kCommonOrders> accuracyFactors{};
    for (int order = 0; order < kCommonOrders; ++order) {
        accuracyFactors[static_cast<std::size_t>(order)] = std::pow(relTol, 1.0 / (order + 1));
    }
    const auto accuracyFactor = [&](int order) {
        return order < kCommonOrders ? accuracyFactors[static_cast<std::size_t>(order)]
                                     : std::pow(relTol, 1.0 / (order + 1));
    };
    for (std::size_t j = fromRow + 1; j <= rows; ++j) {
        const std::optional<SStateSet::Diagnostics> diagnostics = j < rows ? set.RowDiagnostics(j) : std::nullopt;
        bool pinned = false;
        double scale = std::numeric_limits<double>::infinity();
        if (diagnostics && diagnostics->acceptedSteps > 0 && diagnostics->order > 0) {
            scale = TimeScale(set, j, ranges);
            pinned = (set.rows[j][0] - set.rows[j - 1][0]) / static_cast<double>(diagnostics->acceptedSteps) *
                         kPinnedRatio <
                     scale * accuracyFactor(diagnostics->order);
        }
        if (pinned) {
            if (length == 0) {
                start = j;
                accepted = rejected = 0;
                stepSum = 0.0;
                smallestScale = std::numeric_limits<double>::infinity();
                lowestStep = highestStep = diagnostics->stepSize;
            }
            lowestStep = std::min(lowestStep, diagnostics->stepSize);
            highestStep = std::max(highestStep, diagnostics->stepSize);
            ++length;
            accepted += diagnostics->acceptedSteps;
            rejected += diagnostics->rejectedSteps;
            stepSum += set.rows[j][0] - set.rows[j - 1][0];
            smallestScale = std::min(smallestScale, scale);
            continue;
        }
        const bool failing = static_cast<double>(rejected) >= kRejectedShare * static_cast<double>(accepted + rejected);
        const bool flat = lowestStep > 0.0 && highestStep <= kFlatStep * lowestStep;
        if (length >= kStretchRows && accepted >= kStretchSteps &&
            accepted >= static_cast<long>(kStepsPerRow * length) && (failing || flat)) {
            const double meanStep = stepSum / static_cast<double>(accepted);
            return "The run looks stiff: " + std::string(solverName) + "'s steps stayed near " + Number(meanStep) +
                   ", far below the time scale of the solution (" + Number(smallestScale) + "), with " +
                   std::to_string(rejected) + " of " + std::to_string(accepted + rejected) +
                   " steps rejected from t = " + Number(set.rows[start - 1][0]) + " to t = " +
                   Number(set.rows[j - 1][0]) + ": a stiff solver, ode15s or ode23s, takes far fewer steps";
        }
        length = 0;
    }
    return std::nullopt;
}

} // namespace kinovo
