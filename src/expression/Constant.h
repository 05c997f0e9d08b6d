#pragma once

#include "expression/Parser.h"

class Constant final : public Parser {
public:
    explicit Constant(double value);

    double value;

    double Evaluate() const override { return value; }
    bool IsConstantNode() const override;
    bool IsConstant() const override;
    int Precedence() const override;
    void AppendText(std::string& out) const override;
    std::unique_ptr<Parser> Derivative(std::string_view variableName) const override;
    std::unique_ptr<Parser> Copy() const override;
    bool Differs(const Parser& other) const override;
    bool Equals(const Parser& other) const override;
};

namespace kinovo {

// Folds a child of `owner`: a constant subtree that is not yet a single Constant is
// evaluated (a domain error propagates) and replaced by a Constant of its value. Only
// when that Constant cannot be allocated is the old child kept.
void FoldChild(Parser& owner, std::unique_ptr<Parser>& child);

// The printed form of a number: printf's "%1.3g", independent of the locale.
void AppendNumber(std::string& out, double value);

} // namespace kinovo
