/*
 * Copies a compiled equation, whose interpreter must be set, into a new one with its failure not
 * yet reported.
 */
#include "equations/Equation.h"

#include "expression/FunctionInterpreter.h"

Equation::Equation() = default;
Equation::~Equation() = default;

std::unique_ptr<Equation> Equation::Copy() const
{
    auto copy = std::make_unique<Equation>();
    copy->interpreter = kinovo::CopyInterpreter(*interpreter);
    copy->bindings = bindings;
    copy->label = label;
    copy->text = text;
    return copy;
}
