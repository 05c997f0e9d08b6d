#include "expression/RandomFunction.h"

#include "expression/Constant.h"
#include "expression/ExpressionTables.h"
#include "expression/OperationParser.h"

#include <atomic>
#include <cstdint>

namespace {

// The engine's generator of integers 0 .. 32767: the classic linear congruential one,
// never seeded. Its state is atomic, so that the two threads that evaluate expressions
// may both draw numbers.
std::atomic<std::uint32_t> generatorState{1};

int NextRandom()
{
    std::uint32_t state = generatorState.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do {
        next = state * 214013u + 2531011u;
    } while (!generatorState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

} // namespace

RandomFunction::RandomFunction() = default;

RandomFunction::RandomFunction(std::unique_ptr<Parser> node)
{
    if (!node)
        RaiseError(20, -1, -1);
    TakeArgument(std::move(node));
}

RandomFunction::RandomFunction(const TextRange& window)
{
    TextRange inner = window;
    StripParentheses(inner);
    if (inner.IsEmpty())
        return;
    TakeArgument(Parse(inner));
}

void RandomFunction::TakeArgument(std::unique_ptr<Parser> node)
{
    if (node->IsConstant()) {
        range = node->Evaluate();
        return;
    }
    argument = std::move(node);
    argument->parent = this;
}

double RandomFunction::Evaluate() const
{
    const double a = argument ? argument->Evaluate() : range;
    return static_cast<double>(NextRandom()) * a / 32767.0;
}

bool RandomFunction::IsConstant() const { return false; }

int RandomFunction::Precedence() const { return kinovo::kFunctionPrecedence; }

bool RandomFunction::ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode)
{
    if (!argument || oldNode != argument.get() || !newNode)
        return false;
    argument = std::move(newNode);
    argument->parent = this;
    OperationParser::ForgetConstness(*this);
    return true;
}

void RandomFunction::Bind(FunctionInterpreter* interpreter)
{
    if (argument)
        argument->Bind(interpreter);
}

void RandomFunction::Simplify() {}

void RandomFunction::AppendText(std::string& out) const
{
    out += "RAND( ";
    if (argument)
        argument->AppendText(out);
    out += " )";
}

// The copy keeps the original's shape. Asking the copied argument again whether it is
// constant could evaluate part of it ("x^0+1" in "RAND((x^0+1)*y)"), and a copy is
// unbound, so that would fail on its variables; the answer is the original's anyway.
std::unique_ptr<Parser> RandomFunction::Copy() const
{
    auto copy = kinovo::NewNode<RandomFunction>();
    copy->range = range;
    if (argument) {
        copy->argument = argument->Copy();
        copy->argument->parent = copy.get();
    }
    return copy;
}

bool RandomFunction::Differs(const Parser&) const { return true; }

bool RandomFunction::Equals(const Parser&) const { return false; }
