/*
 * Lists what can be plotted of a simulation and fills the sample arrays behind the curves. The
 * times and the values grow the same way: a call starts at the number of samples already held and
 * appends up to the DataSet's row count, so held rows are neither read nor computed again. When
 * the row count has dropped below that number nothing is done, and the owner has to discard the
 * old arrays. States and diagnostics are copied, while input signals and animation variables go
 * through the model's callbacks.
 */
#include "views/PlotSeries.h"

#include "simulation/Simulation.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kinovo {
namespace {

// Room for `count` values, growing geometrically so that a run's one-row steps do not
// copy the array every time.
void MakeRoom(std::vector<double>& values, std::size_t count)
{
    // Reserving the exact count could let every added row reallocate. With a capacity of 1000 and
    // a count of 1001 this reserves 2000, enough for the next 999 rows.
    if (values.capacity() < count) {
        values.reserve(std::max(count, 2 * values.capacity()));
    }
}

} // namespace

std::vector<PlotVariable> PlotVariables(const SSimulation& simulation)
{
    std::vector<PlotVariable> variables;
    // Starts at 1 because entry 0 is the time, so a state's index is also its column in a row.
    for (std::size_t i = 1; i < simulation.stateNames.size(); ++i) {
        variables.push_back({PlotVariableKind::State, static_cast<int>(i), simulation.stateNames[i]});
    }
    for (std::size_t i = 0; i < simulation.insigNames.size(); ++i) {
        variables.push_back({PlotVariableKind::InputSignal, static_cast<int>(i), simulation.insigNames[i]});
    }
    for (std::size_t i = 0; i < simulation.animNames.size(); ++i) {
        variables.push_back({PlotVariableKind::Animation, static_cast<int>(i), simulation.animNames[i]});
    }
    int channel = 0;
    for (const char* name : diagnosticChannelNames) {
        variables.push_back({PlotVariableKind::Diagnostic, channel++, name});
    }
    return variables;
}

// Returns the first match when names repeat. The pointer leads into `variables` and is good until
// that vector is changed.
const PlotVariable* FindPlotVariable(const std::vector<PlotVariable>& variables, const std::string& name)
{
    const auto found = std::find_if(variables.begin(), variables.end(),
                                    [&](const PlotVariable& variable) { return variable.name == name; });
    return found == variables.end() ? nullptr : &*found;
}

void ExtendTimes(const SDataSet& dataSet, RunTimes& times)
{
    const std::size_t rowCount = dataSet.rows.size();
    MakeRoom(times, rowCount);
    for (std::size_t j = times.size(); j < rowCount; ++j) {
        times.push_back(dataSet.rows[j][0]);
    }
}

void RunSeries::Read(std::size_t first, std::size_t count, double* t, double* v) const
{
    std::copy_n(times->data() + first, count, t);
    std::copy_n(values.data() + first, count, v);
}

namespace {

double DiagnosticValue(const SDataSet& dataSet, std::size_t row, int channel)
{
    const std::optional<SStateSet::Diagnostics> diagnostics = dataSet.RowDiagnostics(row);
    if (!diagnostics) {
        // A NaN keeps the values in step with the times, one per row, where skipping the row would
        // shift every later sample.
        return std::numeric_limits<double>::quiet_NaN();
    }
    switch (channel) {
    case 0:
        return diagnostics->stepSize;
    case 1:
        return diagnostics->order;
    case 2:
        return static_cast<double>(diagnostics->acceptedSteps);
    case 3:
        return static_cast<double>(diagnostics->rejectedSteps);
    default:
        return static_cast<double>(diagnostics->rhsEvaluations);
    }
}

} // namespace

void RunSeries::Extend(SSimulation& simulation, const SDataSet& dataSet, const PlotVariable& variable)
{
    if (variable.kind == PlotVariableKind::Diagnostic) {
        // A row's diagnostics are stored with it, before it is reported.
        const std::size_t rowCount = dataSet.rows.size();
        MakeRoom(values, rowCount);
        for (std::size_t j = values.size(); j < rowCount; ++j) {
            values.push_back(DiagnosticValue(dataSet, j, variable.index));
        }
        return;
    }
    if (variable.kind != PlotVariableKind::State) {
        ExtendOutputs(simulation, dataSet, variable);
        return;
    }
    const std::size_t rowCount = dataSet.rows.size();
    // A state whose column the rows do not have gives 0.0 instead of a read past the row's end.
    const bool inRow = variable.index < dataSet.columnCount;
    MakeRoom(values, rowCount);
    for (std::size_t j = values.size(); j < rowCount; ++j) {
        values.push_back(inRow ? dataSet.rows[j][variable.index] : 0.0);
    }
}

void RunSeries::ExtendOutputs(SSimulation& simulation, const SDataSet& dataSet, const PlotVariable& variable)
{
    const std::size_t rowCount = dataSet.rows.size();
    if (values.size() >= rowCount) {
        return;
    }
    // stateNames counts the time as its entry 0: seven names mean six states, and a row must then
    // hold at least seven columns.
    const std::size_t stateCount = simulation.stateNames.size() > 0 ? simulation.stateNames.size() - 1 : 0;
    if (static_cast<std::size_t>(dataSet.columnCount) < stateCount + 1) {
        // Rows of another shape: nothing the model could read.
        values.resize(rowCount, 0.0);
        return;
    }
    // The model's callbacks with buffers of our own, so the simulation's current values
    // (the time cursor's row) stay as they are.
    std::vector<double> insig(simulation.insigNames.size() + 1, 0.0);
    // One element more than there are names, so that data() points to a real element even when the
    // model has none.
    std::vector<double> anim(simulation.animNames.size() + 1, 0.0);
    std::vector<double> params(simulation.paramNames.size() + 1, 0.0);
    std::copy_n(dataSet.params.begin(), std::min(dataSet.params.size(), simulation.paramNames.size()), params.begin());
    MakeRoom(values, rowCount);
    for (std::size_t j = values.size(); j < rowCount; ++j) {
        const double* row = dataSet.rows[j];
        const int mode = dataSet.discStates[j];
        // Runs first because Anim takes the input signals of the same row as an argument.
        simulation.Insig(row[0], row + 1, params.data(), mode, insig.data());
        if (variable.kind == PlotVariableKind::InputSignal) {
            values.push_back(insig[static_cast<std::size_t>(variable.index)]);
            continue;
        }
        simulation.Anim(row[0], row + 1, params.data(), insig.data(), mode, anim.data());
        values.push_back(anim[static_cast<std::size_t>(variable.index)]);
    }
}

} // namespace kinovo
