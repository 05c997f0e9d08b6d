/*
 * Supplies the default behaviour of a tree node and the factories that turn type numbers into
 * concrete nodes. A bare Parser is an inert leaf: it evaluates to 0, ignores binding and
 * simplification, and raises an error when asked for a derivative or a copy. MakeFunction and
 * MakeOperator take ownership of their operands and hand them through Wrap or Join to
 * kinovo::NewNode. Errors raised here are thrown as ParseErrorMsg values, so a caller can catch
 * that one type.
 */
#include "expression/Parser.h"

#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/RandomFunction.h"

#include <typeinfo>

namespace kinovo {

void RaiseOutOfMemory() { throw ParseErrorMsg{4, 0, 0}; }

} // namespace kinovo

Parser::~Parser() = default;

double Parser::Evaluate() const { return 0.0; }

// A bare node answers false here but true to IsConstant, so the two questions are not
// interchangeable.
bool Parser::IsConstantNode() const { return false; }

bool Parser::IsConstant() const { return true; }

int Parser::Precedence() const { return 0; }

// False tells the caller that nothing was replaced. `newNode` is not moved from, so the caller
// still owns it.
bool Parser::ReplaceChild(const Parser*, std::unique_ptr<Parser>&&) { return false; }

void Parser::Bind(FunctionInterpreter*) {}

void Parser::Simplify() {}

std::string Parser::ToString() const
{
    std::string text;
    try {
        // The virtual call lets the node's own class append its text to one shared string. Running
        // out of memory while it grows is turned into error 4, so callers need not handle
        // std::bad_alloc; the partial text is discarded.
        AppendText(text);
    } catch (const std::bad_alloc&) {
        kinovo::RaiseOutOfMemory();
    }
    return text;
}

void Parser::AppendText(std::string& out) const { out += "NULL PARSER"; }

std::unique_ptr<Parser> Parser::Derivative(std::string_view) const
{
    RaiseError(10, -1, -1);
    return nullptr; // not reached: RaiseError throws
}

// Uses the same error type as Derivative, so a class that does not override Copy fails with the
// message about derivatives.
std::unique_ptr<Parser> Parser::Copy() const
{
    RaiseError(10, -1, -1);
    return nullptr; // not reached: RaiseError throws
}

// typeid on a dereferenced polymorphic object gives its dynamic class. This default therefore
// compares classes only; a class with operands or a value has to override both this and Equals for
// its content to count.
bool Parser::Differs(const Parser& other) const { return typeid(*this) != typeid(other); }

bool Parser::Equals(const Parser& other) const { return typeid(*this) == typeid(other); }

// Throws on every call, which is why the returns placed after it are never reached. Callers in
// this part pass -1 for both offsets, as a tree node has no place in the text to point at.
void Parser::RaiseError(int type, int start, int end) const { throw ParseErrorMsg{type, start, end}; }

namespace {

template <class Function>
std::unique_ptr<Parser> Wrap(std::unique_ptr<Parser> child)
{
    return kinovo::NewNode<Function>(std::move(child));
}

} // namespace

// The numbers here are separate from those of MakeOperator: 2 builds a LogFunction here but a
// NegFunction there. An unknown type raises error 24, and the child, held by value, is destroyed
// as the exception leaves.
std::unique_ptr<Parser> Parser::MakeFunction(int functionType, std::unique_ptr<Parser> child) const
{
    switch (functionType) {
    case 1: return Wrap<LnFunction>(std::move(child));
    case 2: return Wrap<LogFunction>(std::move(child));
    case 3: return Wrap<ExpFunction>(std::move(child));
    case 4: return Wrap<AbsFunction>(std::move(child));
    case 5: return Wrap<SqrtFunction>(std::move(child));
    case 6: return Wrap<NegFunction>(std::move(child));
    case 7: return Wrap<RandomFunction>(std::move(child));
    case 8: return Wrap<SinFunction>(std::move(child));
    case 9: return Wrap<CosFunction>(std::move(child));
    case 10: return Wrap<TanFunction>(std::move(child));
    case 11: return Wrap<SecFunction>(std::move(child));
    case 12: return Wrap<CscFunction>(std::move(child));
    case 13: return Wrap<CotFunction>(std::move(child));
    case 14: return Wrap<ArcSinFunction>(std::move(child));
    case 15: return Wrap<ArcCosFunction>(std::move(child));
    case 16: return Wrap<ArcTanFunction>(std::move(child));
    case 17: return Wrap<ArcSecFunction>(std::move(child));
    case 18: return Wrap<ArcCscFunction>(std::move(child));
    case 19: return Wrap<ArcCotFunction>(std::move(child));
    case 20: return Wrap<HSinFunction>(std::move(child));
    case 21: return Wrap<HCosFunction>(std::move(child));
    case 22: return Wrap<HTanFunction>(std::move(child));
    case 23: return Wrap<HSecFunction>(std::move(child));
    case 24: return Wrap<HCscFunction>(std::move(child));
    case 25: return Wrap<HCotFunction>(std::move(child));
    case 26: return Wrap<NotFunction>(std::move(child));
    case 27: return Wrap<BitwiseCompliment>(std::move(child));
    case 28: return Wrap<CeilingFunction>(std::move(child));
    case 29: return Wrap<FloorFunction>(std::move(child));
    default: RaiseError(24, -1, -1);
    }
    return nullptr; // not reached: RaiseError throws
}

namespace {

// Joins two operands under a node of the given class. Both pointers are moved on, so the caller's
// are empty afterwards.
template <class Operator>
std::unique_ptr<Parser> Join(std::unique_ptr<Parser> left, std::unique_ptr<Parser> right)
{
    return kinovo::NewNode<Operator>(std::move(left), std::move(right));
}

// Types 0 and 1 are refused along with everything above 21. Each number in the range has a case in
// the switch of MakeOperator, so a new operator needs both places changed.
bool IsKnownOperatorType(int type)
{
    return (type >= 2 && type <= 21);
}

} // namespace

std::unique_ptr<Parser> Parser::MakeOperator(int operatorType, std::unique_ptr<Parser> left,
                                             std::unique_ptr<Parser> right) const
{
    // The type is checked before the operands, so an unknown type gives error 25 even when an
    // operand is null as well.
    if (!IsKnownOperatorType(operatorType))
        RaiseError(25, -1, -1);
    // The right operand is required for every type. The left may be null only for the prefix types
    // 2, 17 and 21: type 3 with a null left raises error 20, while type 2 accepts it.
    if (!right || (!left && operatorType != 2 && operatorType != 17 && operatorType != 21))
        RaiseError(20, -1, -1);
    switch (operatorType) {
    // The prefix operators become function nodes around the right operand, so they are not part of
    // an operator chain. A left operand passed with one of them is not used and is destroyed with
    // the parameter.
    case 2: return Wrap<NegFunction>(std::move(right));
    case 17: return Wrap<NotFunction>(std::move(right));
    case 21: return Wrap<BitwiseCompliment>(std::move(right));
    case 3: return Join<PlusOperator>(std::move(left), std::move(right));
    case 4: return Join<MinusOperator>(std::move(left), std::move(right));
    case 5: return Join<MultiplyOperator>(std::move(left), std::move(right));
    case 6: return Join<DivideOperator>(std::move(left), std::move(right));
    case 7: return Join<ModulusOperator>(std::move(left), std::move(right));
    case 8: return Join<PowerOperator>(std::move(left), std::move(right));
    case 9: return Join<IsLessThanOperator>(std::move(left), std::move(right));
    case 10: return Join<IsGreaterThanOperator>(std::move(left), std::move(right));
    case 11: return Join<IsEqualToOperator>(std::move(left), std::move(right));
    case 12: return Join<IsNotEqualToOperator>(std::move(left), std::move(right));
    case 13: return Join<IsLessThanOrEqualToOperator>(std::move(left), std::move(right));
    case 14: return Join<IsGreaterThanOrEqualToOperator>(std::move(left), std::move(right));
    case 15: return Join<AndOperator>(std::move(left), std::move(right));
    case 16: return Join<OrOperator>(std::move(left), std::move(right));
    case 18: return Join<BitwiseAndOperator>(std::move(left), std::move(right));
    case 19: return Join<BitwiseInclusiveOrOperator>(std::move(left), std::move(right));
    case 20: return Join<BitwiseExclusiveOrOperator>(std::move(left), std::move(right));
    // The range check above already stops other numbers. This branch gives the same error 25 if
    // that range is widened without adding a case.
    default: RaiseError(25, -1, -1);
    }
    return nullptr; // not reached: RaiseError throws
}
