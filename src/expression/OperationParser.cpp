#include "expression/OperationParser.h"

#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"
#include "expression/FunctionParser.h"
#include "expression/ExpressionRules.h"
#include "expression/NodeValue.h"
#include "expression/TreeBuilding.h"

#include <cmath>
#include <cstdint>
#include <typeinfo>

using kinovo::Apply;
using kinovo::Call;
using kinovo::Node;
using kinovo::Number;

namespace {

bool IsConstantValue(const Parser& node, double value) { return node.IsConstant() && node.Evaluate() == value; }

bool IsConstantZero(const Parser& node) { return IsConstantValue(node, 0.0); }

bool IsConstantNonZero(const Parser& node) { return node.IsConstant() && node.Evaluate() != 0.0; }

using kinovo::Truth;

bool ZeroValue(double value) { return value == 0; }
bool NonZeroValue(double value) { return value != 0; }
bool MinusOneValue(double value) { return value == -1; }

// The interpreter whose tree `node` hangs in, or null while the tree is detached.
FunctionInterpreter* InterpreterAbove(const Parser& node)
{
    Parser* top = node.parent;
    if (top == nullptr)
        return nullptr;
    while (top->parent != nullptr)
        top = top->parent;
    return dynamic_cast<FunctionInterpreter*>(top);
}

// A copy of `operand` for a rewrite rule, reading the same table as the operand. The
// new node may end up inside a constant subtree that an ancestor folds by evaluation
// before the finished tree is bound (the 2 * x of (x + x) & 0), so it must not wait.
Node BoundCopy(const Parser& operand)
{
    Node copy = operand.Copy();
    if (FunctionInterpreter* interpreter = InterpreterAbove(operand))
        copy->Bind(interpreter);
    return copy;
}

// Both operands constant, or one of them constant with a value that decides the result.
// Each operand is asked once: asking again at every level would cost exponential time
// on deep trees.
bool ConstantWhenAnOperandIs(const Parser& left, const Parser& right, bool (*decides)(double))
{
    const bool leftConstant = left.IsConstant();
    if (leftConstant && decides(left.Evaluate()))
        return true;
    const bool rightConstant = right.IsConstant();
    if (rightConstant && decides(right.Evaluate()))
        return true;
    return leftConstant && rightConstant;
}

} // namespace

OperationParser::OperationParser(std::unique_ptr<Parser> l, std::unique_ptr<Parser> r)
    : left(std::move(l)), right(std::move(r))
{
    if (!left || !right)
        RaiseError(20, -1, -1);
    Attach();
}

OperationParser::OperationParser(const TextRange& l, const TextRange& r)
{
    left = Parse(l);
    left->parent = this;
    right = Parse(r);
    right->parent = this;
}

void OperationParser::Attach()
{
    left->parent = this;
    right->parent = this;
}

bool OperationParser::IsConstant() const { return left->IsConstant() && right->IsConstant(); }

int OperationParser::Precedence() const { return kinovo::OperatorPrecedence(OperatorType()); }

bool OperationParser::ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode)
{
    if (!newNode)
        return false;
    std::unique_ptr<Parser>* slot = nullptr;
    if (oldNode == left.get())
        slot = &left;
    else if (oldNode == right.get())
        slot = &right;
    if (slot == nullptr)
        return false;
    *slot = std::move(newNode);
    (*slot)->parent = this;
    kinovo::NoteTreeChanged(*this);
    return true;
}

void OperationParser::Bind(FunctionInterpreter* interpreter)
{
    left->Bind(interpreter);
    right->Bind(interpreter);
}

void OperationParser::Simplify()
{
    left->Simplify();
    kinovo::FoldChild(*this, left);
    right->Simplify();
    kinovo::FoldChild(*this, right);
}

namespace {

void AppendOperand(std::string& out, const Parser& operand, int precedence)
{
    if (operand.Precedence() <= precedence) {
        out += "( ";
        operand.AppendText(out);
        out += " )";
    } else {
        operand.AppendText(out);
    }
}

} // namespace

void OperationParser::AppendText(std::string& out) const
{
    const int precedence = Precedence();
    AppendOperand(out, *left, precedence);
    out += ' ';
    out += kinovo::OperatorSymbol(OperatorType());
    out += ' ';
    AppendOperand(out, *right, precedence);
}

std::unique_ptr<Parser> OperationParser::Copy() const
{
    Node l = left->Copy();
    return MakeOperator(OperatorType(), std::move(l), right->Copy());
}

bool OperationParser::Differs(const Parser& other) const { return !Equals(other); }

bool OperationParser::Equals(const Parser& other) const
{
    if (typeid(*this) != typeid(other))
        return false;
    const auto& operation = static_cast<const OperationParser&>(other);
    if (IsConstant() && operation.IsConstant())
        return Evaluate() == operation.Evaluate();
    return !left->Differs(*operation.left) && right->Equals(*operation.right);
}

int OperationParser::OperatorType() const { return 0; }

bool OperationParser::ReplaceWith(std::unique_ptr<Parser>&& node)
{
    // Without a parent there is no place to take; the node stays as it is.
    if (parent == nullptr || !node)
        return false;
    // Moving from `node` first clears the operand field when `node` is one of ours.
    Node replacement = std::move(node);
    if (!parent->ReplaceChild(this, std::move(replacement))) {
        node = std::move(replacement);
        return false;
    }
    return true; // this node no longer exists
}

bool OperationParser::ReplaceWithOperand(std::unique_ptr<Parser>& operand)
{
    return ReplaceWith(std::move(operand));
}

bool OperationParser::RulesApply() const
{
    // Two constant operands leave the node to the fold by evaluation (so 0 / 0 is still a
    // division by zero and 2.5 | 0 is 2); a detached node has no place to rewrite.
    return parent != nullptr && !(left->IsConstant() && right->IsConstant());
}

bool OperationParser::ReplaceWithConstant(double value)
{
    if (parent == nullptr)
        return false;
    return ReplaceWith(Number(value));
}

// --- the catalogue: evaluation order, domain checks, rewrite rules and derivatives ---

int PlusOperator::OperatorType() const { return 3; }
double PlusOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    const double l = kinovo::NodeValue(*left);
    return l + r;
}
void PlusOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithOperand(right);
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
    else if (left->Equals(*right))
        ReplaceWith(Apply<MultiplyOperator>(Number(2), BoundCopy(*left)));
}
std::unique_ptr<Parser> PlusOperator::Derivative(std::string_view v) const
{
    Node dl = left->Derivative(v);
    return Apply<PlusOperator>(std::move(dl), right->Derivative(v));
}

int MinusOperator::OperatorType() const { return 4; }
double MinusOperator::Evaluate() const
{
    const double l = kinovo::NodeValue(*left);
    const double r = kinovo::NodeValue(*right);
    return l - r;
}
void MinusOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWith(Call<NegFunction>(std::move(right)));
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
    else if (right->Equals(*left))
        ReplaceWithConstant(0);
}
std::unique_ptr<Parser> MinusOperator::Derivative(std::string_view v) const
{
    Node dl = left->Derivative(v);
    return Apply<MinusOperator>(std::move(dl), right->Derivative(v));
}

int MultiplyOperator::OperatorType() const { return 5; }
double MultiplyOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    const double l = kinovo::NodeValue(*left);
    return l * r;
}
bool MultiplyOperator::IsConstant() const { return ConstantWhenAnOperandIs(*left, *right, ZeroValue); }
void MultiplyOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithConstant(0);
    else if (IsConstantValue(*left, 1))
        ReplaceWithOperand(right);
    else if (IsConstantZero(*right))
        ReplaceWithConstant(0);
    else if (IsConstantValue(*right, 1))
        ReplaceWithOperand(left);
    else if (left->Equals(*right))
        ReplaceWith(Apply<PowerOperator>(BoundCopy(*left), Number(2)));
}
std::unique_ptr<Parser> MultiplyOperator::Derivative(std::string_view v) const
{
    Node first = Apply<MultiplyOperator>(left->Derivative(v), right->Copy());
    Node second = Apply<MultiplyOperator>(left->Copy(), right->Derivative(v));
    return Apply<PlusOperator>(std::move(first), std::move(second));
}

int DivideOperator::OperatorType() const { return 6; }
double DivideOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    kinovo::CheckDivisor(r);
    const double l = kinovo::NodeValue(*left);
    return l / r;
}
bool DivideOperator::IsConstant() const
{
    const bool leftConstant = left->IsConstant();
    if (leftConstant && kinovo::NodeValue(*left) == 0)
        return true;
    return leftConstant && right->IsConstant();
}
void DivideOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithConstant(0);
    else if (left->Equals(*right))
        ReplaceWithConstant(1);
}
std::unique_ptr<Parser> DivideOperator::Derivative(std::string_view v) const
{
    Node first = Apply<MultiplyOperator>(left->Derivative(v), right->Copy());
    Node second = Apply<MultiplyOperator>(left->Copy(), right->Derivative(v));
    Node numerator = Apply<MinusOperator>(std::move(first), std::move(second));
    return Apply<DivideOperator>(std::move(numerator), Apply<PowerOperator>(right->Copy(), Number(2)));
}

int ModulusOperator::OperatorType() const { return 7; }
double ModulusOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    kinovo::CheckModulusDivisor(r);
    const double l = kinovo::NodeValue(*left);
    return kinovo::Modulus(l, r);
}
void ModulusOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (left->Equals(*right))
        ReplaceWithConstant(0);
}

int PowerOperator::OperatorType() const { return 8; }
double PowerOperator::Evaluate() const
{
    const double base = kinovo::NodeValue(*left);
    const double exponent = kinovo::NodeValue(*right);
    return kinovo::Power(base, exponent);
}
bool PowerOperator::IsConstant() const
{
    const bool baseConstant = left->IsConstant();
    if (baseConstant) {
        const double base = kinovo::NodeValue(*left);
        if (base == 1 || base == 0)
            return true;
    }
    const bool exponentConstant = right->IsConstant();
    if (exponentConstant && kinovo::NodeValue(*right) == 0)
        return true;
    return baseConstant && exponentConstant;
}
void PowerOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantValue(*left, 1))
        ReplaceWithConstant(1);
    else if (IsConstantValue(*left, 0))
        ReplaceWithConstant(0);
    else if (IsConstantZero(*right))
        ReplaceWithConstant(1);
    else if (IsConstantValue(*right, 1))
        ReplaceWithOperand(left);
}
std::unique_ptr<Parser> PowerOperator::Derivative(std::string_view v) const
{
    // ((dl * (r * (l ^ (r - 1)))) + ((l ^ r) * (dr * LN(l))))
    Node reduced = Apply<PowerOperator>(left->Copy(), Apply<MinusOperator>(right->Copy(), Number(1)));
    Node first = Apply<MultiplyOperator>(left->Derivative(v), Apply<MultiplyOperator>(right->Copy(), std::move(reduced)));
    Node power = Apply<PowerOperator>(left->Copy(), right->Copy());
    Node logTerm = Apply<MultiplyOperator>(right->Derivative(v), Call<LnFunction>(left->Copy()));
    Node second = Apply<MultiplyOperator>(std::move(power), std::move(logTerm));
    return Apply<PlusOperator>(std::move(first), std::move(second));
}

#define KINOVO_COMPARISON(Name, type, expression, valueWhenEqual)   \
    int Name::OperatorType() const { return type; }                 \
    double Name::Evaluate() const                                   \
    {                                                               \
        const double l = kinovo::NodeValue(*left);                          \
        const double r = kinovo::NodeValue(*right);                         \
        return Truth(expression);                                   \
    }                                                               \
    void Name::Simplify()                                           \
    {                                                               \
        OperationParser::Simplify();                                \
        if (RulesApply() && left->Equals(*right))              \
            ReplaceWithConstant(valueWhenEqual);                    \
    }

KINOVO_COMPARISON(IsLessThanOperator, 9, l < r, 0)
KINOVO_COMPARISON(IsGreaterThanOperator, 10, l > r, 0)
KINOVO_COMPARISON(IsEqualToOperator, 11, l == r, 1)
KINOVO_COMPARISON(IsNotEqualToOperator, 12, l != r, 0)
KINOVO_COMPARISON(IsLessThanOrEqualToOperator, 13, l <= r, 1)
KINOVO_COMPARISON(IsGreaterThanOrEqualToOperator, 14, l >= r, 1)

#undef KINOVO_COMPARISON

int AndOperator::OperatorType() const { return 15; }
double AndOperator::Evaluate() const
{
    if (kinovo::NodeValue(*left) == 0)
        return 0.0;
    return Truth(kinovo::NodeValue(*right) != 0);
}
bool AndOperator::IsConstant() const { return ConstantWhenAnOperandIs(*left, *right, ZeroValue); }
void AndOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantZero(*left) || IsConstantZero(*right))
        ReplaceWithConstant(0);
    else if (IsConstantNonZero(*left) && IsConstantNonZero(*right))
        ReplaceWithConstant(1);
}

int OrOperator::OperatorType() const { return 16; }
double OrOperator::Evaluate() const
{
    if (kinovo::NodeValue(*left) != 0)
        return 1.0;
    return Truth(kinovo::NodeValue(*right) != 0);
}
bool OrOperator::IsConstant() const { return ConstantWhenAnOperandIs(*left, *right, NonZeroValue); }
void OrOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantNonZero(*left) || IsConstantNonZero(*right))
        ReplaceWithConstant(1);
    else if (IsConstantZero(*left) && IsConstantZero(*right))
        ReplaceWithConstant(0);
}

int BitwiseAndOperator::OperatorType() const { return 18; }
double BitwiseAndOperator::Evaluate() const
{
    const double l = kinovo::NodeValue(*left);
    return kinovo::BitwiseAnd(l, kinovo::NodeValue(*right));
}
bool BitwiseAndOperator::IsConstant() const { return ConstantWhenAnOperandIs(*left, *right, ZeroValue); }
void BitwiseAndOperator::Simplify()
{
    OperationParser::Simplify();
    if (RulesApply() && left->Equals(*right))
        ReplaceWithOperand(right);
}

int BitwiseInclusiveOrOperator::OperatorType() const { return 19; }
double BitwiseInclusiveOrOperator::Evaluate() const
{
    const double l = kinovo::NodeValue(*left);
    return kinovo::BitwiseOr(l, kinovo::NodeValue(*right));
}
bool BitwiseInclusiveOrOperator::IsConstant() const
{
    return ConstantWhenAnOperandIs(*left, *right, MinusOneValue);
}
void BitwiseInclusiveOrOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantValue(*left, -1) || IsConstantValue(*right, -1))
        ReplaceWithConstant(-1);
    else if (IsConstantZero(*left))
        ReplaceWithOperand(right);
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
}

int BitwiseExclusiveOrOperator::OperatorType() const { return 20; }
double BitwiseExclusiveOrOperator::Evaluate() const
{
    const double l = kinovo::NodeValue(*left);
    return kinovo::BitwiseXor(l, kinovo::NodeValue(*right));
}
void BitwiseExclusiveOrOperator::Simplify()
{
    OperationParser::Simplify();
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithOperand(right);
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
}
