#pragma once
// What a plot can show of a simulation: its states (read from a DataSet's rows as they
// stand, also while a run appends them) and its input signals and animation variables
// (computed once per row through the model and kept, so a growing run only computes its
// new rows).

#include "views/PlotDrawing.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class SDataSet;
class SSimulation;
class SStateSet;

namespace kinovo {

// Diagnostic: what the solver did for each row (SStateSet::Diagnostics), index 0 … 4 for
// the step size, the order and the accepted steps, rejected steps and rhs evaluations
// since the row before; rows without diagnostics give no point.
enum class PlotVariableKind { State, InputSignal, Animation, Diagnostic };

struct PlotVariable {
    PlotVariableKind kind = PlotVariableKind::State;
    int index = 0;  // the column of a state; the position in its list otherwise
    std::string name;
};

// The names of the solver's diagnostics channels, in index order.
inline constexpr const char* diagnosticChannelNames[] = {"solver.step_size", "solver.order", "solver.accepted_steps",
                                                         "solver.rejected_steps", "solver.rhs_evaluations"};

// Every state (time excluded), input signal and animation variable, then the solver's
// diagnostics channels, in that order.
std::vector<PlotVariable> PlotVariables(const SSimulation& simulation);

// The variable called `name`, if the simulation has one.
const PlotVariable* FindPlotVariable(const std::vector<PlotVariable>& variables, const std::string& name);

// The times of a DataSet's rows, copied as rows arrive; shared by its curves.
using RunTimes = std::vector<double>;
void ExtendTimes(const SDataSet& dataSet, RunTimes& times);

// One variable of a DataSet's rows, kept in one array beside the shared times, so that
// a repaint reads 16 bytes per sample and not whole rows. A state is copied from the
// rows; an input signal or animation variable is computed per row through the model.
// Only rows not yet held are read or computed.
class RunSeries : public PlotSource {
public:
    explicit RunSeries(std::shared_ptr<const RunTimes> times) : times(std::move(times)) {}
    std::size_t Count() const override { return std::min(times->size(), values.size()); }
    void Read(std::size_t first, std::size_t count, double* t, double* v) const override;

    void Extend(SSimulation& simulation, const SDataSet& dataSet, const PlotVariable& variable);
    std::size_t Held() const { return values.size(); }

private:
    void ExtendOutputs(SSimulation& simulation, const SDataSet& dataSet, const PlotVariable& variable);

    std::shared_ptr<const RunTimes> times;
    std::vector<double> values;
};

} // namespace kinovo
