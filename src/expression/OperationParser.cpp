#include "expression/OperationParser.h"

#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"
#include "expression/FunctionParser.h"
#include "expression/ExpressionRules.h"
#include "expression/NodeValue.h"
#include "expression/TreeBuilding.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <vector>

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
    FunctionInterpreter* interpreter = kinovo::InterpreterBeingSimplified();
    if (interpreter == nullptr)
        interpreter = InterpreterAbove(operand);
    if (interpreter != nullptr)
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

namespace {

// Constant-ness answers are remembered for the length of one outermost IsConstant,
// Equals or Simplify on this thread (an epoch), so that the rules, which ask their left
// operand again at every link of a chain, find it answered instead of walking the chain
// below once more. Changes of the tree forget the answers above the change.
thread_local std::uint64_t activeEpoch = 0;
thread_local std::uint64_t lastEpoch = 0;

class ConstantMemo {
public:
    ConstantMemo() : outermost(activeEpoch == 0)
    {
        if (outermost)
            activeEpoch = ++lastEpoch;
    }
    ~ConstantMemo()
    {
        if (outermost)
            activeEpoch = 0;
    }
    ConstantMemo(const ConstantMemo&) = delete;
    ConstantMemo& operator=(const ConstantMemo&) = delete;

private:
    bool outermost;
};

// The right operands that a chain evaluates before its left operand (+, *, /, %), kept
// from the walk down to the walk back up: on the stack for chains of ordinary length,
// beyond that in a buffer of the thread that is reused and so allocates only when a
// longer chain than ever before is met.
class HeldValues {
public:
    HeldValues() : base(overflow.size()) {}
    ~HeldValues() { overflow.resize(base); }
    HeldValues(const HeldValues&) = delete;
    HeldValues& operator=(const HeldValues&) = delete;

    void Push(double value)
    {
        if (count < kLocal) {
            local[count++] = value;
            return;
        }
        try {
            overflow.push_back(value);
        } catch (const std::bad_alloc&) {
            kinovo::RaiseOutOfMemory();
        }
        ++count;
    }

    double Pop()
    {
        --count;
        if (count < kLocal)
            return local[count];
        const double value = overflow.back();
        overflow.pop_back();
        return value;
    }

private:
    static constexpr std::size_t kLocal = 32;
    static thread_local std::vector<double> overflow;
    double local[kLocal];
    std::size_t count = 0;
    std::size_t base;
};

thread_local std::vector<double> HeldValues::overflow;

// The rule of an operator on its operands' values; the divisors were checked when
// they were evaluated, and && and || get here only when the left value does not decide.
double Combine(int type, double l, double r)
{
    switch (type) {
    case 3: return l + r;
    case 4: return l - r;
    case 5: return l * r;
    case 6: return l / r;
    case 7: return kinovo::Modulus(l, r);
    case 8: return kinovo::Power(l, r);
    case 9: return Truth(l < r);
    case 10: return Truth(l > r);
    case 11: return Truth(l == r);
    case 12: return Truth(l != r);
    case 13: return Truth(l <= r);
    case 14: return Truth(l >= r);
    case 15:
    case 16: return Truth(r != 0);
    case 18: return kinovo::BitwiseAnd(l, r);
    case 19: return kinovo::BitwiseOr(l, r);
    case 20: return kinovo::BitwiseXor(l, r);
    default: return 0.0;
    }
}

} // namespace

OperationParser::OperationParser(std::unique_ptr<Parser> l, std::unique_ptr<Parser> r)
    : left(std::move(l)), right(std::move(r))
{
    kind = kinovo::NodeKind::Operation;
    if (!left || !right)
        RaiseError(20, -1, -1);
    Attach();
    CountChain();
}

OperationParser::OperationParser(const TextRange& l, const TextRange& r)
{
    kind = kinovo::NodeKind::Operation;
    left = Parse(l);
    left->parent = this;
    right = Parse(r);
    right->parent = this;
    CountChain();
}

void OperationParser::CountChain()
{
    const OperationParser* below = Link(left.get());
    chainLength = below != nullptr ? below->chainLength + 1 : 1;
}

OperationParser::~OperationParser()
{
    std::unique_ptr<Parser> next = std::move(left);
    while (OperationParser* link = Link(next.get())) {
        std::unique_ptr<Parser> below = std::move(link->left);
        next = std::move(below); // destroys the link, whose left operand is gone now
    }
}

void OperationParser::Attach()
{
    left->parent = this;
    right->parent = this;
}

const OperationParser* OperationParser::ChainBottom() const
{
    const OperationParser* bottom = this;
    while (const OperationParser* below = Link(bottom->left.get()))
        bottom = below;
    return bottom;
}

bool OperationParser::Remembered() const { return activeEpoch != 0 && constantEpoch == activeEpoch; }

bool OperationParser::Remember(bool constant) const
{
    constantEpoch = activeEpoch;
    constantAnswer = constant;
    return constant;
}

void OperationParser::ForgetConstness(const Parser& node)
{
    if (activeEpoch == 0)
        return;
    // An answer above depends on this node only through answers remembered on the way
    // up; the first operator without one ends the walk.
    for (const Parser* p = &node; p != nullptr; p = p->parent) {
        if (const OperationParser* operation = Link(p)) {
            if (!operation->Remembered())
                return;
            operation->constantEpoch = 0;
        }
    }
}

bool OperationParser::IsConstant() const
{
    const ConstantMemo memo;
    if (Remembered())
        return constantAnswer;
    // Every rule asks its left operand first: answering the links from the bottom up
    // lets each rule find that answer remembered.
    const OperationParser* bottom = this;
    while (const OperationParser* below = Link(bottom->left.get())) {
        if (below->Remembered())
            break;
        bottom = below;
    }
    for (const OperationParser* node = bottom; node != this; node = node->Above())
        node->Remember(node->ConstantRule());
    return Remember(ConstantRule());
}

bool OperationParser::ConstantRule() const { return left->IsConstant() && right->IsConstant(); }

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
    if (slot == &left) {
        // A longer chain below lengthens the chains of the links above.
        CountChain();
        for (OperationParser* link = this; OperationParser* above = Link(link->parent); link = above) {
            if (above->left.get() != link || above->chainLength > link->chainLength)
                break;
            above->chainLength = link->chainLength + 1;
        }
    }
    ForgetConstness(*this);
    kinovo::NoteTreeChanged(*this);
    return true;
}

void OperationParser::Bind(FunctionInterpreter* interpreter)
{
    const kinovo::TreeEditBatch batch(this);
    const OperationParser* bottom = ChainBottom();
    bottom->left->Bind(interpreter);
    for (const OperationParser* node = bottom;; node = node->Above()) {
        node->right->Bind(interpreter);
        if (node == this)
            break;
    }
}

void OperationParser::Simplify()
{
    const ConstantMemo memo;
    const kinovo::TreeEditBatch batch(parent);
    OperationParser* node = const_cast<OperationParser*>(ChainBottom());
    node->left->Simplify();
    for (;;) {
        kinovo::FoldChild(*node, node->left);
        node->CountChain(); // the links below are simplified: count them anew
        node->right->Simplify();
        kinovo::FoldChild(*node, node->right);
        const bool top = node == this;
        Parser* above = node->parent;
        node->ApplyRules(); // may destroy the node
        if (top)
            return;
        node = static_cast<OperationParser*>(above);
    }
}

void OperationParser::ApplyRules() {}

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

bool WrapsLeft(const OperationParser& node) { return node.left->Precedence() <= node.Precedence(); }

} // namespace

void OperationParser::AppendText(std::string& out) const
{
    // "( " for every link that wraps its left operand, outermost first; then the
    // bottom's left operand; then, link by link upwards, the closing " )" and the rest.
    const OperationParser* bottom = this;
    for (;;) {
        if (WrapsLeft(*bottom))
            out += "( ";
        const OperationParser* below = Link(bottom->left.get());
        if (below == nullptr)
            break;
        bottom = below;
    }
    bottom->left->AppendText(out);
    for (const OperationParser* node = bottom;; node = node->Above()) {
        const int precedence = node->Precedence();
        if (node->left->Precedence() <= precedence)
            out += " )";
        out += ' ';
        out += kinovo::OperatorSymbol(node->OperatorType());
        out += ' ';
        AppendOperand(out, *node->right, precedence);
        if (node == this)
            break;
    }
}

std::unique_ptr<Parser> OperationParser::Copy() const
{
    const OperationParser* bottom = ChainBottom();
    Node copy = bottom->left->Copy();
    for (const OperationParser* node = bottom;; node = node->Above()) {
        Node r = node->right->Copy();
        copy = MakeOperator(node->OperatorType(), std::move(copy), std::move(r));
        if (node == this)
            return copy;
    }
}

bool OperationParser::HasDerivative() const { return false; }

std::unique_ptr<Parser> OperationParser::DerivativeWith(Node, std::string_view) const
{
    RaiseError(10, -1, -1);
    return nullptr; // not reached: RaiseError throws
}

std::unique_ptr<Parser> OperationParser::Derivative(std::string_view v) const
{
    // The rules differentiate the left operand first, so a link without a rule raises
    // before anything is built.
    const OperationParser* bottom = this;
    for (;;) {
        if (!bottom->HasDerivative())
            RaiseError(10, -1, -1);
        const OperationParser* below = Link(bottom->left.get());
        if (below == nullptr)
            break;
        bottom = below;
    }
    Node derivative = bottom->left->Derivative(v);
    for (const OperationParser* node = bottom;; node = node->Above()) {
        derivative = node->DerivativeWith(std::move(derivative), v);
        if (node == this)
            return derivative;
    }
}

bool OperationParser::Differs(const Parser& other) const { return !Equals(other); }

bool OperationParser::Equals(const Parser& other) const
{
    const ConstantMemo memo;
    // Down both chains while the left operands decide; then back up, where each link
    // compares its right operands once its left ones were equal.
    const OperationParser* mine = this;
    const Parser* theirs = &other;
    bool equal = false;
    for (;;) {
        if (typeid(*mine) != typeid(*theirs))
            break;
        const auto& operation = static_cast<const OperationParser&>(*theirs);
        if (mine->IsConstant() && operation.IsConstant()) {
            equal = mine->Evaluate() == operation.Evaluate();
            break;
        }
        if (const OperationParser* below = Link(mine->left.get())) {
            mine = below;
            theirs = operation.left.get();
            continue;
        }
        equal = !mine->left->Differs(*operation.left) && mine->right->Equals(*operation.right);
        break;
    }
    while (mine != this) {
        mine = mine->Above();
        theirs = theirs->parent;
        equal = equal && mine->right->Equals(*static_cast<const OperationParser*>(theirs)->right);
    }
    return equal;
}

inline double OperationParser::LeftValue() const
{
    if (left->kind != kinovo::NodeKind::Operation)
        return kinovo::NodeValue(*left);
    // Chains of ordinary length are evaluated by recursion, which is fastest; beyond
    // that, from this link down in a loop. A tree nested to the bound with such a chain
    // at every level still recurses only some hundred kilobytes deep.
    const auto& link = static_cast<const OperationParser&>(*left);
    if (link.chainLength > kRecursiveLinks && link.type != 0)
        return link.EvaluateChain();
    return link.Evaluate();
}

double OperationParser::EvaluateChain() const
{
    // Down the chain, the right operands that come first, in the order of the
    // recursion; then the bottom's left operand; then back up, link by link.
    HeldValues held;
    const OperationParser* node = this;
    for (;;) {
        if (kinovo::EvaluatesRightFirst(node->type)) {
            const double r = kinovo::NodeValue(*node->right);
            if (node->type == 6)
                kinovo::CheckDivisor(r);
            else if (node->type == 7)
                kinovo::CheckModulusDivisor(r);
            held.Push(r);
        }
        const OperationParser* below = Link(node->left.get());
        if (below == nullptr || below->type == 0)
            break;
        node = below;
    }
    double value = kinovo::NodeValue(*node->left);
    for (;;) {
        const int t = node->type;
        if (kinovo::EvaluatesRightFirst(t))
            value = Combine(t, value, held.Pop());
        else if (t == 15 && value == 0)
            value = 0.0;
        else if (t == 16 && value != 0)
            value = 1.0;
        else
            value = Combine(t, value, kinovo::NodeValue(*node->right));
        if (node == this)
            return value;
        node = node->Above();
    }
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
    const double l = LeftValue();
    return l + r;
}
void PlusOperator::ApplyRules()
{
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithOperand(right);
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
    else if (left->Equals(*right))
        ReplaceWith(Apply<MultiplyOperator>(Number(2), BoundCopy(*left)));
}
std::unique_ptr<Parser> PlusOperator::DerivativeWith(Node dl, std::string_view v) const
{
    return Apply<PlusOperator>(std::move(dl), right->Derivative(v));
}

int MinusOperator::OperatorType() const { return 4; }
double MinusOperator::Evaluate() const
{
    const double l = LeftValue();
    const double r = kinovo::NodeValue(*right);
    return l - r;
}
void MinusOperator::ApplyRules()
{
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWith(Call<NegFunction>(std::move(right)));
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
    else if (right->Equals(*left))
        ReplaceWithConstant(0);
}
std::unique_ptr<Parser> MinusOperator::DerivativeWith(Node dl, std::string_view v) const
{
    return Apply<MinusOperator>(std::move(dl), right->Derivative(v));
}

int MultiplyOperator::OperatorType() const { return 5; }
double MultiplyOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    const double l = LeftValue();
    return l * r;
}
bool MultiplyOperator::ConstantRule() const { return ConstantWhenAnOperandIs(*left, *right, ZeroValue); }
void MultiplyOperator::ApplyRules()
{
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
std::unique_ptr<Parser> MultiplyOperator::DerivativeWith(Node dl, std::string_view v) const
{
    Node first = Apply<MultiplyOperator>(std::move(dl), right->Copy());
    Node second = Apply<MultiplyOperator>(left->Copy(), right->Derivative(v));
    return Apply<PlusOperator>(std::move(first), std::move(second));
}

int DivideOperator::OperatorType() const { return 6; }
double DivideOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    kinovo::CheckDivisor(r);
    const double l = LeftValue();
    return l / r;
}
bool DivideOperator::ConstantRule() const
{
    const bool leftConstant = left->IsConstant();
    if (leftConstant && kinovo::NodeValue(*left) == 0)
        return true;
    return leftConstant && right->IsConstant();
}
void DivideOperator::ApplyRules()
{
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithConstant(0);
    else if (left->Equals(*right))
        ReplaceWithConstant(1);
}
std::unique_ptr<Parser> DivideOperator::DerivativeWith(Node dl, std::string_view v) const
{
    Node first = Apply<MultiplyOperator>(std::move(dl), right->Copy());
    Node second = Apply<MultiplyOperator>(left->Copy(), right->Derivative(v));
    Node numerator = Apply<MinusOperator>(std::move(first), std::move(second));
    return Apply<DivideOperator>(std::move(numerator), Apply<PowerOperator>(right->Copy(), Number(2)));
}

int ModulusOperator::OperatorType() const { return 7; }
double ModulusOperator::Evaluate() const
{
    const double r = kinovo::NodeValue(*right);
    kinovo::CheckModulusDivisor(r);
    const double l = LeftValue();
    return kinovo::Modulus(l, r);
}
void ModulusOperator::ApplyRules()
{
    if (!RulesApply())
        return;
    if (left->Equals(*right))
        ReplaceWithConstant(0);
}

int PowerOperator::OperatorType() const { return 8; }
double PowerOperator::Evaluate() const
{
    const double base = LeftValue();
    const double exponent = kinovo::NodeValue(*right);
    return kinovo::Power(base, exponent);
}
bool PowerOperator::ConstantRule() const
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
void PowerOperator::ApplyRules()
{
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
std::unique_ptr<Parser> PowerOperator::DerivativeWith(Node dl, std::string_view v) const
{
    // ((dl * (r * (l ^ (r - 1)))) + ((l ^ r) * (dr * LN(l))))
    Node reduced = Apply<PowerOperator>(left->Copy(), Apply<MinusOperator>(right->Copy(), Number(1)));
    Node first = Apply<MultiplyOperator>(std::move(dl), Apply<MultiplyOperator>(right->Copy(), std::move(reduced)));
    Node power = Apply<PowerOperator>(left->Copy(), right->Copy());
    Node logTerm = Apply<MultiplyOperator>(right->Derivative(v), Call<LnFunction>(left->Copy()));
    Node second = Apply<MultiplyOperator>(std::move(power), std::move(logTerm));
    return Apply<PlusOperator>(std::move(first), std::move(second));
}

#define KINOVO_COMPARISON(Name, type, expression, valueWhenEqual)   \
    int Name::OperatorType() const { return type; }                 \
    double Name::Evaluate() const                                   \
    {                                                               \
        const double l = LeftValue();                          \
        const double r = kinovo::NodeValue(*right);                         \
        return Truth(expression);                                   \
    }                                                               \
    void Name::ApplyRules()                                         \
    {                                                               \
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
    if (LeftValue() == 0)
        return 0.0;
    return Truth(kinovo::NodeValue(*right) != 0);
}
bool AndOperator::ConstantRule() const { return ConstantWhenAnOperandIs(*left, *right, ZeroValue); }
void AndOperator::ApplyRules()
{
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
    if (LeftValue() != 0)
        return 1.0;
    return Truth(kinovo::NodeValue(*right) != 0);
}
bool OrOperator::ConstantRule() const { return ConstantWhenAnOperandIs(*left, *right, NonZeroValue); }
void OrOperator::ApplyRules()
{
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
    const double l = LeftValue();
    return kinovo::BitwiseAnd(l, kinovo::NodeValue(*right));
}
bool BitwiseAndOperator::ConstantRule() const { return ConstantWhenAnOperandIs(*left, *right, ZeroValue); }
void BitwiseAndOperator::ApplyRules()
{
    if (RulesApply() && left->Equals(*right))
        ReplaceWithOperand(right);
}

int BitwiseInclusiveOrOperator::OperatorType() const { return 19; }
double BitwiseInclusiveOrOperator::Evaluate() const
{
    const double l = LeftValue();
    return kinovo::BitwiseOr(l, kinovo::NodeValue(*right));
}
bool BitwiseInclusiveOrOperator::ConstantRule() const
{
    return ConstantWhenAnOperandIs(*left, *right, MinusOneValue);
}
void BitwiseInclusiveOrOperator::ApplyRules()
{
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
    const double l = LeftValue();
    return kinovo::BitwiseXor(l, kinovo::NodeValue(*right));
}
void BitwiseExclusiveOrOperator::ApplyRules()
{
    if (!RulesApply())
        return;
    if (IsConstantZero(*left))
        ReplaceWithOperand(right);
    else if (IsConstantZero(*right))
        ReplaceWithOperand(left);
}
