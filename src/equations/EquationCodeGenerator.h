#pragma once
// Writes one C translation unit that evaluates an equation file's compiled equations the
// way the interpreter does (see CompiledEquations for its entry points): every node in
// the interpreter's order of evaluation, each domain check at the same point, + - * / and
// the comparisons inline (NEG as the multiplication by -1 and ! as the comparison with 0
// that their rules are, and ^ 2 as the product that is the power rule's first case), every
// other function, ^, % and bitwise operator through the interpreter's own helpers,
// constants as hexadecimal floating literals (bit patterns for the values that have none).
// The text holds only numbers, indices and our own names, never text of the user's file.
//
// A tree the generator cannot prove equal by construction is refused: any node of a class
// other than the catalogue's own, a variable of another table, and the random-number
// function, whose sequence only the interpreter keeps.

#include "equations/CompiledEquations.h"
#include "equations/SimParser.h"

#include <string>

namespace kinovo {

struct GeneratedEquations {
    enum class Result { Generated, UsesRandom, Unsupported };
    Result result = Result::Unsupported;
    std::string source;  // the translation unit when generated
    CompiledShape shape;
};

GeneratedEquations GenerateEquationSource(const SSimParser::OrderedEquations& equations, int stateCount);

// A double as a C expression of exactly its value (and bits).
std::string CLiteral(double value);

} // namespace kinovo
