#pragma once

#include "expression/Parser.h"

#include <string>

// A named variable. It reads its value from its interpreter's table by index; it is
// unbound (`interpreter` null, `index` -1) until Bind runs.
class Variable final : public Parser {
public:
    explicit Variable(std::string name, FunctionInterpreter* interpreter = nullptr);

    FunctionInterpreter* interpreter = nullptr;
    int index = -1;
    std::string name; // empty: the variable has no name

    double Evaluate() const override;
    bool IsConstant() const override;
    int Precedence() const override;
    void Bind(FunctionInterpreter* interpreter) override;
    void AppendText(std::string& out) const override;
    std::unique_ptr<Parser> Derivative(std::string_view variableName) const override;
    std::unique_ptr<Parser> Copy() const override;
    bool Differs(const Parser& other) const override;
    bool Equals(const Parser& other) const override;

    virtual const std::string& Name() const;
    virtual int Index() const;
};
