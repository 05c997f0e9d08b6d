/*
 * Compiles the text of an expression and evaluates it over the variables it names. Compile must
 * succeed before Value gives anything but 0, and the variable with index i in the interpreter is
 * fed from entry i of boundNumbers.
 */
#include "geometry/SExpression.h"

#include "expression/FunctionInterpreter.h"
#include "expression/ParseErrorMsg.h"
#include "geometry/SNumberHandler.h"
#include "support/Log.h"

#include <utility>

SExpression::SExpression(std::string text, SNumberHandler& handler)
    : SNumber(std::move(text)), handler(handler)
{
}

// Defined here because destroying the interpreter needs its full type, which the header only
// declares.
SExpression::~SExpression() = default;

bool SExpression::Compile(const kinovo::AliasList& aliases)
{
    // Dropping the old state first means a failed recompile does not leave the earlier result in
    // use.
    interpreter.reset();
    variableCount = 0;
    boundNumbers.clear();

    std::unique_ptr<FunctionInterpreter> compiled;
    try {
        compiled = std::make_unique<FunctionInterpreter>(name);
    } catch (const ParseErrorMsg& error) {
        kinovo::LogLine(name);
        ReportExpressionError(error);
        return false;
    }

    const int count = compiled->VariableCount();
    std::vector<SNumber*> bound;
    bound.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string variable = compiled->VariableName(i);
        const std::string fullName = kinovo::ResolveAlias(aliases, variable);
        SNumber* number = handler.Find(fullName);
        if (number == nullptr) {
            kinovo::LogLine("Variable not declared : " + fullName);
            return false;
        }
        bound.push_back(number);
    }

    // Committed only after every variable is bound, so a half-bound expression is never evaluated.
    interpreter = std::move(compiled);
    variableCount = count;
    boundNumbers = std::move(bound);
    return true;
}

double SExpression::Value() const
{
    if (!interpreter)
        return 0;
    try {
        // For "2*q" with q at 3, slot 0 is set to 3 and the result is 6.
        for (int i = 0; i < variableCount; ++i)
            interpreter->SetValueAt(i, boundNumbers[static_cast<size_t>(i)]->Value());
        return interpreter->Evaluate();
    } catch (const ParseErrorMsg&) {
        return 0;
    }
}
