/*
 * Implements the number leaf of an expression tree and the folding that replaces a constant
 * subtree by such a leaf, for example 2 * 3 by 6, and then notes the change on the owner.
 */
#include "expression/Constant.h"

#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"
#include "expression/OperationParser.h"

#include <charconv>

Constant::Constant(double value) : value(value) { kind = kinovo::NodeKind::Constant; }

bool Constant::IsConstantNode() const { return true; }

bool Constant::IsConstant() const { return true; }

int Constant::Precedence() const { return kinovo::kOperandPrecedence; }

void Constant::AppendText(std::string& out) const { kinovo::AppendNumber(out, value); }

std::unique_ptr<Parser> Constant::Derivative(std::string_view) const { return kinovo::NewNode<Constant>(0.0); }

std::unique_ptr<Parser> Constant::Copy() const { return kinovo::NewNode<Constant>(value); }

bool Constant::Differs(const Parser& other) const { return !Equals(other); }

// Exact comparison: 0.0 equals -0.0, and a NaN constant does not equal even itself.
bool Constant::Equals(const Parser& other) const
{
    const auto* constant = dynamic_cast<const Constant*>(&other);
    return constant != nullptr && constant->value == value;
}

namespace kinovo {

void FoldChild(Parser& owner, std::unique_ptr<Parser>& child)
{
    if (!child || child->IsConstantNode() || !child->IsConstant())
        return;
    // Evaluated before anything changes, so a domain error leaves the tree as it was.
    const double value = child->Evaluate();
    std::unique_ptr<Parser> folded;
    try {
        folded = std::make_unique<Constant>(value);
    } catch (const std::bad_alloc&) {
        return;
    }
    folded->parent = &owner;
    child = std::move(folded);
    OperationParser::ForgetConstness(owner);
    NoteTreeChanged(owner);
}

void AppendNumber(std::string& out, double value)
{
    char buffer[32];
    // Three significant digits: 1234.5 gives 1.23e+03. No terminator is written, so the end of the
    // text comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    out.append(buffer, result.ptr);
}

} // namespace kinovo
