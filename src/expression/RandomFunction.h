#pragma once
// RAND: a uniformly drawn number in [0, a], a being the argument's current value or,
// when the argument was constant (or absent), the `range` it was folded into.

#include "expression/Parser.h"

class RandomFunction final : public Parser {
public:
    RandomFunction(); // no argument, range 1
    // A constant argument is evaluated now and kept as `range`; refuses null (error 20).
    explicit RandomFunction(std::unique_ptr<Parser> argument);
    // The call's argument window, parentheses included; empty means no argument.
    explicit RandomFunction(const TextRange& range);

    std::unique_ptr<Parser> argument; // null when the range is constant
    double range = 1.0;

    double Evaluate() const override;
    bool IsConstant() const override;
    int Precedence() const override;
    bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode) override;
    void Bind(FunctionInterpreter* interpreter) override;
    void Simplify() override;
    void AppendText(std::string& out) const override;
    std::unique_ptr<Parser> Copy() const override;
    bool Differs(const Parser& other) const override;
    bool Equals(const Parser& other) const override;

private:
    void TakeArgument(std::unique_ptr<Parser> node);
};
