/*
 * Copies equations and evaluates them, feeding each interpreter variable from the source array its
 * binding names.
 */
#include "equations/Equation.h"

#include "expression/FunctionInterpreter.h"
#include "expression/ParseErrorMsg.h"

// Defined here, where FunctionInterpreter is a complete type, as the unique_ptr member needs to
// delete it.
Equation::Equation() = default;
Equation::~Equation() = default;

std::unique_ptr<Equation> Equation::Copy() const
{
    auto copy = std::make_unique<Equation>();
    // The bindings copied next stay valid only because the new interpreter numbers its variables
    // alike.
    copy->interpreter = kinovo::CopyInterpreter(*interpreter);
    copy->bindings = bindings;
    copy->label = label;
    copy->text = text;
    return copy;
}

double EvaluateBound(const Equation& equation, const double* const sources[5], int& error)
{
    FunctionInterpreter& interpreter = *equation.interpreter;
    const int count = static_cast<int>(equation.bindings.size());
    for (int i = 0; i < count; ++i) {
        const Symbol& binding = equation.bindings[static_cast<std::size_t>(i)];
        // Called without virtual dispatch: this is the right-hand side's innermost loop.
        interpreter.FunctionInterpreter::SetValueAt(i, sources[binding.kind][binding.index]);
    }
    try {
        return interpreter.Evaluate();
    } catch (const ParseErrorMsg& failure) {
        // Set only on failure, so callers must preset it to tell an error from a true 0.
        error = failure.type;
        return 0.0;
    }
}
