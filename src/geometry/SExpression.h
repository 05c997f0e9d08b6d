#pragma once
// A geometry number written as an expression over simulation variables. It is
// compiled once against the handler's variables and evaluated anew at every read.

#include "geometry/AliasList.h"
#include "geometry/SNumber.h"

#include <memory>
#include <string>
#include <vector>

class FunctionInterpreter;
class SNumberHandler;

class SExpression : public SNumber {
public:
    SExpression(std::string text, SNumberHandler& handler);
    ~SExpression() override;

    // Parses the text and binds every variable it names, through the aliases in force,
    // to the handler's registered number. On failure writes what went wrong to the log,
    // leaves the expression without interpreter and returns false.
    bool Compile(const kinovo::AliasList& aliases);

    // The expression at the bound numbers' current values; 0 when it is not compiled
    // or the values are outside its domain (a division by zero, say).
    double Value() const override;
    std::string Text() const override { return name; }

    bool IsCompiled() const { return interpreter != nullptr; }
    const std::vector<SNumber*>& BoundNumbers() const { return boundNumbers; }

private:
    SNumberHandler& handler;
    std::unique_ptr<FunctionInterpreter> interpreter;
    int variableCount = 0;
    std::vector<SNumber*> boundNumbers;  // not owned
};
