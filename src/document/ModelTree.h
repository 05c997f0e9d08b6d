#pragma once
// The model tree of a geometry as the geometry view shows it: one line per element and
// per value, each a fixed label and the object whose Describe text follows it.

#include <string>
#include <vector>

class SModule;
class SObject;

struct ModelTreeLine {
    int depth = 0;  // 0 for the MODULE line
    std::string label;
    const SObject* object = nullptr;
};

// Every line in display order (the tree fully expanded); empty without a module.
std::vector<ModelTreeLine> ModelTreeLines(const SModule* module);

// The line's text: its label, a blank and the object's Describe text (at most 2047
// characters of it).
std::string ModelTreeLineText(const ModelTreeLine& line);
