#pragma once
// The model tree of a geometry as the geometry view shows it: one line per element and
// per value, each a fixed label and the object whose Describe text follows it.

#include <string>
#include <vector>

class SModule;
class SObject;
class SSimulation;

struct ModelTreeLine {
    int depth = 0;  // 0 for the MODULE line
    std::string label;
    const SObject* object = nullptr;
    std::string text;  // a line without an object: what follows the label
};

// Every line in display order (the tree fully expanded); empty without a module.
std::vector<ModelTreeLine> ModelTreeLines(const SModule* module);

// What a simulation that brings its own names offers (an FMU): a line for the unit, and
// under it one per state, parameter, input signal and animation variable, with the FMU's
// own name where it differs, and the events. Empty for the other simulations.
std::vector<ModelTreeLine> SimulationTreeLines(const SSimulation* simulation);

// The line's text: its label, a blank and the object's Describe text (at most 2047
// characters of it), or the line's own text when it has no object; then, for a value
// with a number that is not a constant, " = " and its values now in `numberFormat`
// (ModelTreeLineValues).
std::string ModelTreeLineText(const ModelTreeLine& line, const std::string& numberFormat);

// The values of a number, triplet or matrix line with at least one number that is not a
// constant, shaped as its Describe text ("0.841", "[0.841, -0.540, 0.000]",
// "[[1.000, 0.000, 0.000] [...] [...]]"); empty for any other line.
std::string ModelTreeLineValues(const ModelTreeLine& line, const std::string& numberFormat);
