#include "expression/ExpressionPrinter.h"

#include "expression/Constant.h"
#include "expression/ExpressionTables.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/RandomFunction.h"
#include "expression/Variable.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace kinovo {
namespace {

constexpr int kNegFunction = 6;
constexpr int kNotFunction = 26;
constexpr int kComplementFunction = 27;

// The prefix operators of the operator table that the parser reads into NEG, ! and ~.
constexpr int kPrefixMinus = 2;
constexpr int kPrefixNot = 17;
constexpr int kPrefixComplement = 21;

// The prefix operator that NEG, ! or ~ is written as; 0 for every other function.
int PrefixOperator(int functionType)
{
    switch (functionType) {
    case kNegFunction: return kPrefixMinus;
    case kNotFunction: return kPrefixNot;
    case kComplementFunction: return kPrefixComplement;
    default: return 0;
    }
}

// How tightly the printed form of `node` binds, as the parser sees it: a negative number
// is written with a prefix "-", and NEG, ! and ~ are written as prefix operators.
int PrintedPrecedence(const Parser& node)
{
    if (const auto* constant = dynamic_cast<const Constant*>(&node))
        return std::signbit(constant->value) && !std::isnan(constant->value) ? OperatorPrecedence(kPrefixMinus)
                                                                             : kOperandPrecedence;
    if (const auto* function = dynamic_cast<const FunctionParser*>(&node)) {
        const int prefix = PrefixOperator(function->FunctionType());
        return prefix != 0 ? OperatorPrecedence(prefix) : kFunctionPrecedence;
    }
    return node.Precedence();
}

// A name such as "k2e" followed by "-1" would be read as one operand (the digit and the
// "e" look like a number's exponent), so such names stand in brackets.
bool NeedsBrackets(const std::string& name)
{
    const std::size_t n = name.size();
    return n >= 2 && (name[n - 1] == 'e' || name[n - 1] == 'E') && IsDigitChar(name[n - 2]);
}

void AppendNode(std::string& out, const Parser& node);

void AppendWrapped(std::string& out, const Parser& node, bool wrap)
{
    if (wrap)
        out += '(';
    AppendNode(out, node);
    if (wrap)
        out += ')';
}

void AppendFunction(std::string& out, const FunctionParser& function)
{
    const int type = function.FunctionType();
    const Parser& child = *function.child;
    if (const int prefix = PrefixOperator(type); prefix != 0) {
        std::string operand;
        AppendNode(operand, child);
        // A prefix "-" must be followed by a letter, a digit, "." or "(" ("-~x" is no
        // text the parser reads).
        const bool wrap = PrintedPrecedence(child) <= OperatorPrecedence(prefix) ||
                          (prefix == kPrefixMinus && !operand.empty() && IsOperatorChar(operand.front()));
        out += OperatorSymbol(prefix);
        out += wrap ? "(" + operand + ")" : operand;
        return;
    }
    out += WrittenFunctionName(type);
    out += '(';
    AppendNode(out, child);
    out += ')';
}

// Operators are printed along their chain of left operands in a loop, as the engine's
// own walks do, so that a long sum costs no stack depth: the parser groups a chain of
// one precedence from the left by itself, and a left operand needs brackets only when
// it binds less tightly than its operator; a right operand also when it binds equally.
void AppendOperation(std::string& out, const OperationParser& top)
{
    std::vector<const OperationParser*> chain{&top};
    while (const OperationParser* below = OperationParser::Link(chain.back()->left.get()))
        chain.push_back(below);
    auto wrapsLeft = [](const OperationParser& node) {
        return PrintedPrecedence(*node.left) < node.Precedence();
    };
    for (const OperationParser* node : chain)
        if (wrapsLeft(*node))
            out += '(';
    AppendNode(out, *chain.back()->left);
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const OperationParser& node = **link;
        if (wrapsLeft(node))
            out += ')';
        out += ' ';
        out += OperatorSymbol(node.OperatorType());
        out += ' ';
        AppendWrapped(out, *node.right, PrintedPrecedence(*node.right) <= node.Precedence());
    }
}

void AppendNode(std::string& out, const Parser& node)
{
    if (const auto* constant = dynamic_cast<const Constant*>(&node)) {
        out += PrintNumber(constant->value);
    } else if (const auto* variable = dynamic_cast<const Variable*>(&node)) {
        if (NeedsBrackets(variable->name))
            out += "(" + variable->name + ")";
        else
            out += variable->name;
    } else if (const auto* function = dynamic_cast<const FunctionParser*>(&node)) {
        AppendFunction(out, *function);
    } else if (const auto* operation = dynamic_cast<const OperationParser*>(&node)) {
        AppendOperation(out, *operation);
    } else if (const auto* random = dynamic_cast<const RandomFunction*>(&node)) {
        out += "rand(";
        if (random->argument)
            AppendNode(out, *random->argument);
        else
            out += PrintNumber(random->range);
        out += ')';
    } else {
        node.AppendText(out);
    }
}

} // namespace

std::string PrintNumber(double value)
{
    if (std::isnan(value))
        return "(1e999 + -1e999)"; // folded once read: infinity minus infinity
    if (std::isinf(value))
        return value < 0 ? "-1e999" : "1e999";
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::string WrittenFunctionName(int functionType)
{
    std::string name(FunctionName(functionType));
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

std::string PrintExpression(const Parser& tree)
{
    std::string out;
    AppendNode(out, tree);
    return out;
}

} // namespace kinovo
