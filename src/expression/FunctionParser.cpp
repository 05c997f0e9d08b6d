/*
 * Implements the tree nodes that apply one function to one argument. The base class owns the
 * argument in `child` and does the parsing, binding, simplifying, printing, copying and comparing,
 * guided by the type number a subclass returns. A subclass's Evaluate hands the argument's value
 * and that number to ApplyFunction, and its Derivative builds a new tree by the chain rule. In the
 * comments below, u is the argument and u' its derivative. A derivative tree owns its nodes, so u
 * is copied wherever it appears.
 */
#include "expression/FunctionParser.h"

#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"
#include "expression/OperationParser.h"
#include "expression/ExpressionRules.h"
#include "expression/NodeValue.h"
#include "expression/TreeBuilding.h"

#include <cmath>
#include <typeinfo>

using kinovo::Apply;
using kinovo::Call;
using kinovo::Node;
using kinovo::Number;

// Takes ownership of an existing argument node. The null test has to come before Attach, which
// dereferences child.
FunctionParser::FunctionParser(std::unique_ptr<Parser> node) : child(std::move(node))
{
    if (!child)
        RaiseError(20, -1, -1);
    Attach();
}

FunctionParser::FunctionParser(const TextRange& range)
{
    child = Parse(range);
    Attach();
}

void FunctionParser::Attach() { child->parent = this; }

double FunctionParser::Evaluate() const { return kinovo::NodeValue(*child); }

bool FunctionParser::IsConstant() const { return child->IsConstant(); }

int FunctionParser::Precedence() const { return kinovo::kFunctionPrecedence; }

// Accepts only the current argument as the old node; on refusal newNode stays with the caller. The
// assignment destroys the old argument, so oldNode must not be used afterwards.
bool FunctionParser::ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode)
{
    if (oldNode != child.get() || !newNode)
        return false;
    child = std::move(newNode);
    Attach();
    // IsConstant asks the argument, so a new one can change this node's answer. The report that
    // follows marks the interpreter's program stale; without it Evaluate would go on running the
    // program compiled from the old argument.
    OperationParser::ForgetConstness(*this);
    kinovo::NoteTreeChanged(*this);
    return true;
}

void FunctionParser::Bind(FunctionInterpreter* interpreter) { child->Bind(interpreter); }

// Works from the bottom up: the argument simplifies itself first, and only then does FoldChild get
// it, together with the node that owns it.
void FunctionParser::Simplify()
{
    child->Simplify();
    kinovo::FoldChild(*this, child);
}

void FunctionParser::AppendText(std::string& out) const
{
    out += kinovo::FunctionName(FunctionType());
    out += "( ";
    child->AppendText(out);
    out += " )";
}

// MakeFunction chooses the class from the virtual type number, so this one Copy serves the
// subclasses too.
std::unique_ptr<Parser> FunctionParser::Copy() const { return MakeFunction(FunctionType(), child->Copy()); }

bool FunctionParser::Differs(const Parser& other) const { return !Equals(other); }

// The function must be the same on both sides even where the values agree: SIN( 0 ) and TAN( 0 )
// are unequal. Two constant nodes are compared by value, so ABS( 2 ) equals ABS( -2 ), and a
// domain error from either Evaluate passes to the caller. Otherwise the arguments are compared as
// trees.
bool FunctionParser::Equals(const Parser& other) const
{
    if (typeid(*this) != typeid(other))
        return false;
    const auto& function = static_cast<const FunctionParser&>(other);
    const bool constant = IsConstant();
    if (constant != function.IsConstant())
        return false;
    if (constant)
        return Evaluate() == function.Evaluate();
    return child->Equals(*function.child);
}

int FunctionParser::FunctionType() const { return 0; }

// --- the catalogue: value, domain check and derivative of each function ---

int LnFunction::FunctionType() const { return 1; }
// The number passed here must match the one FunctionType returns, because copying and printing go
// by FunctionType while the value goes by this one.
double LnFunction::Evaluate() const { return kinovo::ApplyFunction(1, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> LnFunction::Derivative(std::string_view v) const
{
    // The derivative is u' / u.
    return Apply<DivideOperator>(child->Derivative(v), child->Copy());
}

int LogFunction::FunctionType() const { return 2; }
double LogFunction::Evaluate() const { return kinovo::ApplyFunction(2, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> LogFunction::Derivative(std::string_view v) const
{
    // The derivative is u' / (u * ln 10), and 2.302585092994046 is ln 10: for LOG( x ) at x = 10
    // it gives 1 / 23.02585, about 0.0434. C++ leaves the order of evaluating function arguments
    // open, so a statement of its own makes sure that u' is built before u is copied.
    Node d = child->Derivative(v);
    return Apply<DivideOperator>(std::move(d), Apply<MultiplyOperator>(child->Copy(), Number(2.302585092994046)));
}

int ExpFunction::FunctionType() const { return 3; }
double ExpFunction::Evaluate() const { return kinovo::ApplyFunction(3, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ExpFunction::Derivative(std::string_view v) const
{
    // EXP is its own derivative, so a copy of the whole function is multiplied by u'. For EXP( 2 *
    // x ) at x = 0 that is 1 * 2 = 2.
    Node e = Call<ExpFunction>(child->Copy());
    return Apply<MultiplyOperator>(std::move(e), child->Derivative(v));
}

int AbsFunction::FunctionType() const { return 4; }
double AbsFunction::Evaluate() const { return kinovo::ApplyFunction(4, kinovo::NodeValue(*child)); }

int SqrtFunction::FunctionType() const { return 5; }
double SqrtFunction::Evaluate() const { return kinovo::ApplyFunction(5, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> SqrtFunction::Derivative(std::string_view v) const
{
    // The derivative is u' / (SQRT(u) * 2): for SQRT( x ) at x = 9 it is 1 / (3 * 2), about 0.167.
    // At u = 0 the divisor is 0, which the division rule refuses with a domain error.
    Node d = child->Derivative(v);
    return Apply<DivideOperator>(std::move(d),
                                 Apply<MultiplyOperator>(Call<SqrtFunction>(child->Copy()), Number(2)));
}

int NegFunction::FunctionType() const { return 6; }
double NegFunction::Evaluate() const { return kinovo::ApplyFunction(6, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> NegFunction::Derivative(std::string_view v) const
{
    // The sign stays outside: the derivative of -u is -(u').
    return Call<NegFunction>(child->Derivative(v));
}

int SinFunction::FunctionType() const { return 8; }
double SinFunction::Evaluate() const { return kinovo::ApplyFunction(8, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> SinFunction::Derivative(std::string_view v) const
{
    // The derivative is u' * COS(u); for SIN( 2 * x ) at x = 0 it is 2 * 1 = 2.
    Node d = child->Derivative(v);
    return Apply<MultiplyOperator>(std::move(d), Call<CosFunction>(child->Copy()));
}

int CosFunction::FunctionType() const { return 9; }
double CosFunction::Evaluate() const { return kinovo::ApplyFunction(9, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> CosFunction::Derivative(std::string_view v) const
{
    Node d = child->Derivative(v);
    // The minus sign is put on the sine factor, giving u' * -SIN(u).
    return Apply<MultiplyOperator>(std::move(d), Call<NegFunction>(Call<SinFunction>(child->Copy())));
}

int TanFunction::FunctionType() const { return 10; }
double TanFunction::Evaluate() const { return kinovo::ApplyFunction(10, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> TanFunction::Derivative(std::string_view v) const
{
    // The derivative is u' * SEC(u) ^ 2. The exponent is exactly 2, for which Power multiplies the
    // base by itself instead of calling pow.
    Node d = child->Derivative(v);
    return Apply<MultiplyOperator>(std::move(d), Apply<PowerOperator>(Call<SecFunction>(child->Copy()), Number(2)));
}

int SecFunction::FunctionType() const { return 11; }
double SecFunction::Evaluate() const { return kinovo::ApplyFunction(11, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> SecFunction::Derivative(std::string_view v) const
{
    // Builds (u' * SEC(u)) * TAN(u), with a separate copy of u for each factor.
    Node d = child->Derivative(v);
    Node product = Apply<MultiplyOperator>(std::move(d), Call<SecFunction>(child->Copy()));
    return Apply<MultiplyOperator>(std::move(product), Call<TanFunction>(child->Copy()));
}

int CscFunction::FunctionType() const { return 12; }
double CscFunction::Evaluate() const { return kinovo::ApplyFunction(12, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> CscFunction::Derivative(std::string_view v) const
{
    // Same shape as for SEC, but with the cofunctions and a minus around the whole product: -((u'
    // * CSC(u)) * COT(u)).
    Node d = child->Derivative(v);
    Node product = Apply<MultiplyOperator>(std::move(d), Call<CscFunction>(child->Copy()));
    return Call<NegFunction>(Apply<MultiplyOperator>(std::move(product), Call<CotFunction>(child->Copy())));
}

int CotFunction::FunctionType() const { return 13; }
double CotFunction::Evaluate() const { return kinovo::ApplyFunction(13, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> CotFunction::Derivative(std::string_view v) const
{
    // The derivative is -(u' * CSC(u) ^ 2).
    Node d = child->Derivative(v);
    return Call<NegFunction>(
        Apply<MultiplyOperator>(std::move(d), Apply<PowerOperator>(Call<CscFunction>(child->Copy()), Number(2))));
}

namespace {

// SQRT((1 - (u ^ 2))) for the inverse sine and cosine.
Node RootOfOneMinusSquare(Node u)
{
    // For u = 0.6 this is SQRT(1 - 0.36) = 0.8. It falls to 0 at u = 1 and u = -1.
    return Call<SqrtFunction>(Apply<MinusOperator>(Number(1), Apply<PowerOperator>(std::move(u), Number(2))));
}

// (u * SQRT(((u ^ 2) - 1))) for the inverse secant and cosecant.
Node ArgumentTimesRootOfSquareMinusOne(Node u, Node u2)
{
    // u stands in two places and a node has only one owner, so the caller passes two separate
    // copies of the same argument. For u = 1.25 the result is 1.25 * SQRT(0.5625) = 0.9375.
    return Apply<MultiplyOperator>(
        std::move(u),
        Call<SqrtFunction>(Apply<MinusOperator>(Apply<PowerOperator>(std::move(u2), Number(2)), Number(1))));
}

} // namespace

int ArcSinFunction::FunctionType() const { return 14; }
double ArcSinFunction::Evaluate() const { return kinovo::ApplyFunction(14, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ArcSinFunction::Derivative(std::string_view v) const
{
    Node d = child->Derivative(v);
    // At u = 0.6 the root is 0.8, so the derivative is u' / 0.8 = 1.25 * u'.
    return Apply<DivideOperator>(std::move(d), RootOfOneMinusSquare(child->Copy()));
}

int ArcCosFunction::FunctionType() const { return 15; }
double ArcCosFunction::Evaluate() const { return kinovo::ApplyFunction(15, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ArcCosFunction::Derivative(std::string_view v) const
{
    // The derivatives of ACOS and ASIN differ only in sign, so u' is negated and divided by the
    // same root.
    Node d = Call<NegFunction>(child->Derivative(v));
    return Apply<DivideOperator>(std::move(d), RootOfOneMinusSquare(child->Copy()));
}

int ArcTanFunction::FunctionType() const { return 16; }
double ArcTanFunction::Evaluate() const { return kinovo::ApplyFunction(16, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ArcTanFunction::Derivative(std::string_view v) const
{
    // The derivative is u' / (1 + u ^ 2); the divisor is at least 1, so this division cannot meet
    // a zero.
    Node d = child->Derivative(v);
    return Apply<DivideOperator>(std::move(d),
                                 Apply<PlusOperator>(Number(1), Apply<PowerOperator>(child->Copy(), Number(2))));
}

int ArcSecFunction::FunctionType() const { return 17; }
double ArcSecFunction::Evaluate() const { return kinovo::ApplyFunction(17, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ArcSecFunction::Derivative(std::string_view v) const
{
    Node d = child->Derivative(v);
    Node u = child->Copy();
    return Apply<DivideOperator>(std::move(d), ArgumentTimesRootOfSquareMinusOne(std::move(u), child->Copy()));
}

int ArcCscFunction::FunctionType() const { return 18; }
double ArcCscFunction::Evaluate() const { return kinovo::ApplyFunction(18, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ArcCscFunction::Derivative(std::string_view v) const
{
    // Differs from the derivative of ASEC only by the NEG around u'.
    Node d = Call<NegFunction>(child->Derivative(v));
    Node u = child->Copy();
    return Apply<DivideOperator>(std::move(d), ArgumentTimesRootOfSquareMinusOne(std::move(u), child->Copy()));
}

int ArcCotFunction::FunctionType() const { return 19; }
double ArcCotFunction::Evaluate() const { return kinovo::ApplyFunction(19, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> ArcCotFunction::Derivative(std::string_view v) const
{
    // The negative of the derivative of ATAN; the divisor u ^ 2 + 1 is again at least 1.
    Node d = Call<NegFunction>(child->Derivative(v));
    return Apply<DivideOperator>(std::move(d),
                                 Apply<PlusOperator>(Apply<PowerOperator>(child->Copy(), Number(2)), Number(1)));
}

int HSinFunction::FunctionType() const { return 20; }
double HSinFunction::Evaluate() const { return kinovo::ApplyFunction(20, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> HSinFunction::Derivative(std::string_view v) const
{
    // The derivative is u' * COSH(u); at u = 0 COSH is 1, which leaves u'.
    Node d = child->Derivative(v);
    return Apply<MultiplyOperator>(std::move(d), Call<HCosFunction>(child->Copy()));
}

int HCosFunction::FunctionType() const { return 21; }
double HCosFunction::Evaluate() const { return kinovo::ApplyFunction(21, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> HCosFunction::Derivative(std::string_view v) const
{
    // Unlike COS, COSH gets no minus sign: its derivative is u' * SINH(u).
    Node d = child->Derivative(v);
    return Apply<MultiplyOperator>(std::move(d), Call<HSinFunction>(child->Copy()));
}

int HTanFunction::FunctionType() const { return 22; }
double HTanFunction::Evaluate() const { return kinovo::ApplyFunction(22, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> HTanFunction::Derivative(std::string_view v) const
{
    // The derivative is u' * SECH(u) ^ 2, which equals u' at u = 0.
    Node d = child->Derivative(v);
    return Apply<MultiplyOperator>(std::move(d), Apply<PowerOperator>(Call<HSecFunction>(child->Copy()), Number(2)));
}

int HSecFunction::FunctionType() const { return 23; }
double HSecFunction::Evaluate() const { return kinovo::ApplyFunction(23, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> HSecFunction::Derivative(std::string_view v) const
{
    // Here a minus does appear, unlike for SEC: -((u' * SECH(u)) * TANH(u)).
    Node d = child->Derivative(v);
    Node product = Apply<MultiplyOperator>(std::move(d), Call<HSecFunction>(child->Copy()));
    return Call<NegFunction>(Apply<MultiplyOperator>(std::move(product), Call<HTanFunction>(child->Copy())));
}

int HCscFunction::FunctionType() const { return 24; }
double HCscFunction::Evaluate() const { return kinovo::ApplyFunction(24, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> HCscFunction::Derivative(std::string_view v) const
{
    // Same form as for CSC: -((u' * CSCH(u)) * COTH(u)).
    Node d = child->Derivative(v);
    Node product = Apply<MultiplyOperator>(std::move(d), Call<HCscFunction>(child->Copy()));
    return Call<NegFunction>(Apply<MultiplyOperator>(std::move(product), Call<HCotFunction>(child->Copy())));
}

int HCotFunction::FunctionType() const { return 25; }
double HCotFunction::Evaluate() const { return kinovo::ApplyFunction(25, kinovo::NodeValue(*child)); }
std::unique_ptr<Parser> HCotFunction::Derivative(std::string_view v) const
{
    // The minus goes on u' here, not around the product as for COT; the value is the same, -u' *
    // CSCH(u) ^ 2.
    Node d = Call<NegFunction>(child->Derivative(v));
    return Apply<MultiplyOperator>(std::move(d), Apply<PowerOperator>(Call<HCscFunction>(child->Copy()), Number(2)));
}

// Row 26 of the name table is the symbol !, so AppendText prints this node in call form, as !( ...
// ).
int NotFunction::FunctionType() const { return 26; }
double NotFunction::Evaluate() const { return kinovo::ApplyFunction(26, kinovo::NodeValue(*child)); }

int BitwiseCompliment::FunctionType() const { return 27; }
double BitwiseCompliment::Evaluate() const { return kinovo::ApplyFunction(27, kinovo::NodeValue(*child)); }

int CeilingFunction::FunctionType() const { return 28; }
double CeilingFunction::Evaluate() const { return kinovo::ApplyFunction(28, kinovo::NodeValue(*child)); }

// Type 29 is the last row of the name table. kUnknownFunction is 30, so a further function would
// need that constant moved as well as a new row and a value in ApplyFunction.
int FloorFunction::FunctionType() const { return 29; }
double FloorFunction::Evaluate() const { return kinovo::ApplyFunction(29, kinovo::NodeValue(*child)); }
