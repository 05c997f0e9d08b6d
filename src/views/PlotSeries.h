#pragma once
// What a plot can show of a simulation: its states (read from a DataSet's rows as they
// stand, also while a run appends them) and its input signals and animation variables
// (computed once per row through the model and kept, so a growing run only computes its
// new rows).

#include "views/PlotDrawing.h"

#include <string>
#include <vector>

class SDataSet;
class SSimulation;
class SStateSet;

namespace kinovo {

enum class PlotVariableKind { State, InputSignal, Animation };

struct PlotVariable {
    PlotVariableKind kind = PlotVariableKind::State;
    int index = 0;  // the column of a state; the position in its list otherwise
    std::string name;
};

// Every state (time excluded), input signal and animation variable, in that order.
std::vector<PlotVariable> PlotVariables(const SSimulation& simulation);

// The variable called `name`, if the simulation has one.
const PlotVariable* FindPlotVariable(const std::vector<PlotVariable>& variables, const std::string& name);

// One column of the rows.
class RowColumnSource : public PlotSource {
public:
    RowColumnSource(const SStateSet& rows, int column) : rows(rows), column(column) {}
    std::size_t Count() const override;
    void Read(std::size_t first, std::size_t count, double* times, double* values) const override;

private:
    const SStateSet& rows;
    int column;
};

// Values computed per row, against the rows' times.
class ComputedSource : public PlotSource {
public:
    explicit ComputedSource(const SStateSet& rows) : rows(rows) {}
    std::size_t Count() const override;
    void Read(std::size_t first, std::size_t count, double* times, double* values) const override;

    // Computes the variable for the rows not yet computed.
    void Extend(SSimulation& simulation, const SDataSet& dataSet, const PlotVariable& variable);
    std::size_t Computed() const { return values.size(); }

private:
    const SStateSet& rows;
    std::vector<double> values;
};

} // namespace kinovo
