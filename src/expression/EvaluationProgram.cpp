#include "expression/EvaluationProgram.h"

#include "expression/Constant.h"
#include "expression/ExpressionClasses.h"
#include "expression/ExpressionRules.h"
#include "expression/FunctionInterpreter.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/Variable.h"

#include <typeinfo>
#include <vector>

namespace kinovo {

// Every rule exists in the forms its operands can take: in the accumulator ("Acc", the
// value the previous instruction left) or in memory ("Mem": a constant, a table slot or
// a scratch register). Keeping chains of operations in the accumulator spares a store
// and a load per instruction.
#define KINOVO_BINARY_RULES(X)                                       \
    X(Add, l + r)                                                    \
    X(Subtract, l - r)                                               \
    X(Multiply, l * r)                                               \
    X(Divide, l / r) /* the divisor checked before */                \
    X(CheckedDivide, (CheckDivisor(r), l / r))                       \
    X(Modulus, Modulus(l, r)) /* the divisor checked before */       \
    X(CheckedModulus, (CheckModulusDivisor(r), Modulus(l, r)))       \
    X(Power, Power(l, r))                                            \
    X(Less, Truth(l < r))                                            \
    X(Greater, Truth(l > r))                                         \
    X(Equal, Truth(l == r))                                          \
    X(NotEqual, Truth(l != r))                                       \
    X(LessOrEqual, Truth(l <= r))                                    \
    X(GreaterOrEqual, Truth(l >= r))                                 \
    X(BitwiseAnd, kinovo::BitwiseAnd(l, r))                          \
    X(BitwiseOr, kinovo::BitwiseOr(l, r))                            \
    X(BitwiseXor, kinovo::BitwiseXor(l, r))                          \
    X(And, l == 0 ? 0.0 : Truth(r != 0)) /* both operands ready */   \
    X(Or, l != 0 ? 1.0 : Truth(r != 0))  /* both operands ready */

#define KINOVO_UNARY_RULES(X)                       \
    X(Load, x)                                      \
    X(Function, ApplyFunction(in.function, x))      \
    X(Truth, Truth(x != 0))

#define KINOVO_BINARY_FORMS(name, expression) name##AccMem, name##MemAcc, name##MemMem,
#define KINOVO_UNARY_FORMS(name, expression) name##Acc, name##Mem,

enum class EvaluationProgram::Op : std::uint8_t {
    KINOVO_BINARY_RULES(KINOVO_BINARY_FORMS)
    KINOVO_UNARY_RULES(KINOVO_UNARY_FORMS)
    CheckDivisorAcc,        // raises when the divisor is 0
    CheckDivisorMem,
    CheckModulusDivisorAcc, // raises when the divisor truncates to 0
    CheckModulusDivisorMem,
    AndTestAcc, // the left operand is 0: the result is 0, jump over the right operand
    AndTestMem,
    OrTestAcc,  // the left operand is not 0: the result is 1, jump over the right operand
    OrTestMem,
    Store,      // the accumulator to a scratch register
    Node,       // the node's own Evaluate
};

#undef KINOVO_BINARY_FORMS
#undef KINOVO_UNARY_FORMS

namespace {

using Op = EvaluationProgram::Op;

// Where a value is while compiling: in the accumulator, at an address outside the
// program (a constant's value, a table slot), or in a scratch register, whose address
// is known only at the end.
struct Operand {
    const double* address = nullptr;
    int reg = -1;
    bool InAccumulator() const { return address == nullptr && reg < 0; }
    bool IsRegister() const { return reg >= 0; }
};

const Operand kAccumulator{};

struct PendingInstruction {
    Op op = Op::Node;
    std::uint8_t function = 0;
    std::uint32_t jump = 0;
    int dst = -1;
    Operand a;
    Operand b;
    const Parser* node = nullptr;
};

PendingInstruction Pending(Op op)
{
    PendingInstruction instruction;
    instruction.op = op;
    return instruction;
}

// The form of a rule for where its operands are; `accMem` is the rule's first form.
Op BinaryForm(Op accMem, const Operand& left, const Operand& right)
{
    const int form = left.InAccumulator() ? 0 : right.InAccumulator() ? 1 : 2;
    return static_cast<Op>(static_cast<int>(accMem) + form);
}

Op UnaryForm(Op acc, const Operand& operand)
{
    return static_cast<Op>(static_cast<int>(acc) + (operand.InAccumulator() ? 0 : 1));
}

enum class Order { LeftFirst, RightFirst };

struct OperatorRule {
    Op op;
    Order order;
};

// The operand order of each operator is the tree walk's (see each Evaluate).
bool FindOperatorRule(int type, OperatorRule& rule)
{
    switch (type) {
    case 3: rule.op = Op::AddAccMem; break;
    case 4: rule.op = Op::SubtractAccMem; break;
    case 5: rule.op = Op::MultiplyAccMem; break;
    case 6: rule.op = Op::DivideAccMem; break;
    case 7: rule.op = Op::ModulusAccMem; break;
    case 8: rule.op = Op::PowerAccMem; break;
    case 9: rule.op = Op::LessAccMem; break;
    case 10: rule.op = Op::GreaterAccMem; break;
    case 11: rule.op = Op::EqualAccMem; break;
    case 12: rule.op = Op::NotEqualAccMem; break;
    case 13: rule.op = Op::LessOrEqualAccMem; break;
    case 14: rule.op = Op::GreaterOrEqualAccMem; break;
    case 15: rule.op = Op::AndAccMem; break;
    case 16: rule.op = Op::OrAccMem; break;
    case 18: rule.op = Op::BitwiseAndAccMem; break;
    case 19: rule.op = Op::BitwiseOrAccMem; break;
    case 20: rule.op = Op::BitwiseXorAccMem; break;
    default: return false;
    }
    rule.order = EvaluatesRightFirst(type) ? Order::RightFirst : Order::LeftFirst;
    return true;
}

class Compiler {
public:
    explicit Compiler(const FunctionInterpreter& owner) : owner(owner) {}

    std::vector<PendingInstruction> code;
    int registerCount = 0;

    // Emits the code of `node`, whose scratch registers start at `depth`; answers where
    // its value is: a leaf's address, else the accumulator.
    Operand Emit(const Parser& node, int depth)
    {
        if (const double* address = LeafAddress(node))
            return Operand{address, -1};
        OperatorRule rule{};
        if (CompiledOperation(node, rule))
            return EmitChain(static_cast<const OperationParser&>(node), rule, depth);
        if (const auto* function = dynamic_cast<const FunctionParser*>(&node)) {
            const int type = function->FunctionType();
            const std::type_info* expected = FunctionClass(type);
            if (expected != nullptr && *expected == typeid(node) && function->child)
                return EmitFunction(type, *function->child, depth);
        }
        PendingInstruction call = Pending(Op::Node);
        call.node = &node;
        code.push_back(call);
        return kAccumulator;
    }

    // Where a leaf's value lives, or null when the node needs code (a variable of another
    // table or of none reads, or fails, through its own Evaluate).
    const double* LeafAddress(const Parser& node) const
    {
        if (node.kind == NodeKind::Constant)
            return &static_cast<const Constant&>(node).value;
        if (node.kind == NodeKind::Variable) {
            const auto& variable = static_cast<const Variable&>(node);
            if (variable.interpreter == &owner && variable.index >= 0 && variable.index < owner.VariableCount())
                return owner.SlotAddress(variable.index);
        }
        return nullptr;
    }

private:
    const FunctionInterpreter& owner;

    // An operator node of a class whose rule the program knows, with both operands.
    static bool CompiledOperation(const Parser& node, OperatorRule& rule)
    {
        const OperationParser* operation = OperationParser::Link(&node);
        if (operation == nullptr)
            return false;
        const int type = operation->OperatorType();
        const std::type_info* expected = OperatorClass(type);
        return FindOperatorRule(type, rule) && expected != nullptr && *expected == typeid(node) && operation->left &&
               operation->right;
    }

    // One link of a chain of operators whose left operand is the next link. Plain, so
    // that a buffer of them costs nothing to set up.
    struct ChainLink {
        const OperationParser* node;
        OperatorRule rule;
        int depth;
        // The right operand, when it is evaluated before the left one.
        const double* heldAddress;
        int heldRegister;
        Operand Held() const { return Operand{heldAddress, heldRegister}; }
    };

    // The code of a chain, the way the recursion over the left operands would emit it,
    // in a loop: what each link emits before its left operand on the way down, the
    // bottom link as a whole, then what each link emits after its left operand on the
    // way back up.
    Operand EmitChain(const OperationParser& top, OperatorRule rule, int depth)
    {
        OperatorRule below{};
        if (!CompiledOperation(*top.left, below))
            return EmitOperation(rule, *top.left, *top.right, depth);
        return EmitLinks(top, rule, depth);
    }

    Operand EmitLinks(const OperationParser& top, OperatorRule rule, int depth)
    {
        // Most chains are short: their links stay on the stack.
        constexpr std::size_t kLocalLinks = 16;
        ChainLink local[kLocalLinks];
        std::vector<ChainLink> more;
        std::size_t count = 0;
        const OperationParser* node = &top;
        OperatorRule below{};
        while (CompiledOperation(*node->left, below)) {
            ChainLink link{node, rule, depth, nullptr, -1};
            depth = EmitBeforeLeft(link);
            if (count < kLocalLinks)
                local[count] = link;
            else
                more.push_back(link);
            ++count;
            node = static_cast<const OperationParser*>(node->left.get());
            rule = below;
        }
        Operand value = EmitOperation(rule, *node->left, *node->right, depth);
        while (count > 0) {
            --count;
            value = EmitAfterLeft(count < kLocalLinks ? local[count] : more[count - kLocalLinks], value);
        }
        return value;
    }

    // Answers the depth at which the left operand (a further link) is emitted.
    int EmitBeforeLeft(ChainLink& link)
    {
        switch (link.rule.op) {
        case Op::DivideAccMem:
        case Op::ModulusAccMem: {
            const Operand divisor = Hold(link);
            const Op check = link.rule.op == Op::DivideAccMem ? Op::CheckDivisorAcc : Op::CheckModulusDivisorAcc;
            PendingInstruction checkDivisor = Pending(UnaryForm(check, divisor));
            checkDivisor.a = divisor;
            code.push_back(checkDivisor);
            return Above(divisor, link.depth);
        }
        case Op::AndAccMem:
        case Op::OrAccMem: return link.depth;
        default: break;
        }
        if (link.rule.order == Order::LeftFirst)
            return link.depth;
        return Above(Hold(link), link.depth);
    }

    // Emits the right operand and keeps its value aside.
    Operand Hold(ChainLink& link)
    {
        const Operand held = Spill(Emit(*link.node->right, link.depth), link.depth);
        link.heldAddress = held.address;
        link.heldRegister = held.reg;
        return held;
    }

    Operand EmitAfterLeft(const ChainLink& link, const Operand& leftValue)
    {
        const Parser& right = *link.node->right;
        switch (link.rule.op) {
        case Op::DivideAccMem:
        case Op::ModulusAccMem: return Apply(link.rule.op, leftValue, link.Held());
        case Op::AndAccMem: return EmitRightOfShortCircuit(Op::AndTestAcc, Op::AndAccMem, leftValue, right, link.depth);
        case Op::OrAccMem: return EmitRightOfShortCircuit(Op::OrTestAcc, Op::OrAccMem, leftValue, right, link.depth);
        default: break;
        }
        if (link.rule.order == Order::RightFirst)
            return Apply(link.rule.op, leftValue, link.Held());
        Operand first = leftValue;
        if (LeafAddress(right) == nullptr)
            first = Spill(first, link.depth);
        const Operand second = Emit(right, Above(first, link.depth));
        return Apply(link.rule.op, first, second);
    }

    Operand Register(int depth)
    {
        if (depth + 1 > registerCount)
            registerCount = depth + 1;
        return Operand{nullptr, depth};
    }

    // Keeps a value that the accumulator holds while code for another operand runs.
    Operand Spill(const Operand& value, int depth)
    {
        if (!value.InAccumulator())
            return value;
        PendingInstruction store = Pending(Op::Store);
        store.dst = Register(depth).reg;
        code.push_back(store);
        return Register(depth);
    }

    static int Above(const Operand& operand, int depth) { return operand.IsRegister() ? depth + 1 : depth; }

    Operand Apply(Op op, const Operand& left, const Operand& right)
    {
        PendingInstruction instruction = Pending(BinaryForm(op, left, right));
        instruction.a = left;
        instruction.b = right;
        code.push_back(instruction);
        return kAccumulator;
    }

    Operand EmitFunction(int type, const Parser& child, int depth)
    {
        const Operand x = Emit(child, depth);
        PendingInstruction apply = Pending(UnaryForm(Op::FunctionAcc, x));
        apply.function = static_cast<std::uint8_t>(type);
        apply.a = x;
        code.push_back(apply);
        return kAccumulator;
    }

    // Evaluates `first`, then `second`, keeping the first value aside when the second
    // needs code of its own.
    std::pair<Operand, Operand> EmitInOrder(const Parser& first, const Parser& second, int depth)
    {
        Operand firstValue = Emit(first, depth);
        if (LeafAddress(second) == nullptr)
            firstValue = Spill(firstValue, depth);
        const Operand secondValue = Emit(second, Above(firstValue, depth));
        return {firstValue, secondValue};
    }

    Operand EmitOperation(const OperatorRule& rule, const Parser& left, const Parser& right, int depth)
    {
        switch (rule.op) {
        case Op::DivideAccMem:
            return EmitDivision(Op::CheckDivisorAcc, Op::DivideAccMem, Op::CheckedDivideAccMem, left, right, depth);
        case Op::ModulusAccMem:
            return EmitDivision(Op::CheckModulusDivisorAcc, Op::ModulusAccMem, Op::CheckedModulusAccMem, left,
                                right, depth);
        case Op::AndAccMem: return EmitShortCircuit(Op::AndTestAcc, Op::AndAccMem, left, right, depth);
        case Op::OrAccMem: return EmitShortCircuit(Op::OrTestAcc, Op::OrAccMem, left, right, depth);
        default: break;
        }
        if (rule.order == Order::LeftFirst) {
            const auto [l, r] = EmitInOrder(left, right, depth);
            return Apply(rule.op, l, r);
        }
        const auto [r, l] = EmitInOrder(right, left, depth);
        return Apply(rule.op, l, r);
    }

    // The divisor is evaluated and checked before the dividend is evaluated. When the
    // dividend is a leaf, the check is part of the division.
    Operand EmitDivision(Op check, Op divide, Op checkedDivide, const Parser& left, const Parser& right, int depth)
    {
        Operand divisor = Emit(right, depth);
        if (const double* dividend = LeafAddress(left))
            return Apply(checkedDivide, Operand{dividend, -1}, divisor);
        divisor = Spill(divisor, depth);
        PendingInstruction checkDivisor = Pending(UnaryForm(check, divisor));
        checkDivisor.a = divisor;
        code.push_back(checkDivisor);
        const Operand dividend = Emit(left, Above(divisor, depth));
        return Apply(divide, dividend, divisor);
    }

    // The right operand is evaluated only when the left one does not decide the result.
    // When the right operand is a leaf, one instruction does both.
    Operand EmitShortCircuit(Op test, Op both, const Parser& left, const Parser& right, int depth)
    {
        return EmitRightOfShortCircuit(test, both, Emit(left, depth), right, depth);
    }

    Operand EmitRightOfShortCircuit(Op test, Op both, const Operand& first, const Parser& right, int depth)
    {
        if (const double* second = LeafAddress(right))
            return Apply(both, first, Operand{second, -1});
        PendingInstruction decide = Pending(UnaryForm(test, first));
        decide.a = first;
        code.push_back(decide);
        const std::size_t testIndex = code.size() - 1;
        // The left value is not needed once the test has run.
        const Operand second = Emit(right, depth);
        PendingInstruction truth = Pending(UnaryForm(Op::TruthAcc, second));
        truth.a = second;
        code.push_back(truth);
        code[testIndex].jump = static_cast<std::uint32_t>(code.size());
        return kAccumulator;
    }
};

} // namespace

void EvaluationProgram::Clear()
{
    code.clear();
    registers.clear();
    compiled = false;
}

void EvaluationProgram::Compile(const Parser& root, const FunctionInterpreter& owner)
{
    Clear();
    Compiler compiler(owner);
    const Operand value = compiler.Emit(root, 0);
    if (!value.InAccumulator()) {
        PendingInstruction load = Pending(Op::LoadMem);
        load.a = value;
        compiler.code.push_back(load);
    }

    std::vector<double> scratch(static_cast<std::size_t>(compiler.registerCount), 0.0);
    auto slot = [&scratch](int reg) { return &scratch[static_cast<std::size_t>(reg)]; };
    auto address = [&](const Operand& operand) -> const double* {
        return operand.IsRegister() ? slot(operand.reg) : operand.address;
    };

    std::vector<Instruction> instructions;
    instructions.reserve(compiler.code.size());
    for (const PendingInstruction& pending : compiler.code) {
        Instruction instruction{};
        instruction.op = pending.op;
        instruction.function = pending.function;
        instruction.jump = pending.jump;
        instruction.dst = pending.dst >= 0 ? slot(pending.dst) : nullptr;
        instruction.a = address(pending.a);
        if (pending.op == Op::Node)
            instruction.node = pending.node;
        else
            instruction.b = address(pending.b);
        instructions.push_back(instruction);
    }

    // Moving the vectors keeps their buffers, so the addresses stay valid.
    code = std::move(instructions);
    registers = std::move(scratch);
    compiled = true;
}

#define KINOVO_BINARY_CASES(name, expression)   \
    case Op::name##AccMem: {                    \
        const double l = acc;                   \
        const double r = *in.b;                 \
        acc = (expression);                     \
        break;                                  \
    }                                           \
    case Op::name##MemAcc: {                    \
        const double l = *in.a;                 \
        const double r = acc;                   \
        acc = (expression);                     \
        break;                                  \
    }                                           \
    case Op::name##MemMem: {                    \
        const double l = *in.a;                 \
        const double r = *in.b;                 \
        acc = (expression);                     \
        break;                                  \
    }
#define KINOVO_UNARY_CASES(name, expression)    \
    case Op::name##Acc: {                       \
        const double x = acc;                   \
        acc = (expression);                     \
        break;                                  \
    }                                           \
    case Op::name##Mem: {                       \
        const double x = *in.a;                 \
        acc = (expression);                     \
        break;                                  \
    }

double EvaluationProgram::Run()
{
    const Instruction* const start = code.data();
    const Instruction* const end = start + code.size();
    double acc = 0.0;
    for (const Instruction* pc = start; pc != end; ++pc) {
        const Instruction& in = *pc;
        switch (in.op) {
            KINOVO_BINARY_RULES(KINOVO_BINARY_CASES)
            KINOVO_UNARY_RULES(KINOVO_UNARY_CASES)
        case Op::CheckDivisorAcc: CheckDivisor(acc); break;
        case Op::CheckDivisorMem: CheckDivisor(*in.a); break;
        case Op::CheckModulusDivisorAcc: CheckModulusDivisor(acc); break;
        case Op::CheckModulusDivisorMem: CheckModulusDivisor(*in.a); break;
        case Op::AndTestAcc:
        case Op::AndTestMem: {
            const double l = in.op == Op::AndTestAcc ? acc : *in.a;
            if (l == 0) {
                acc = 0.0;
                pc = start + in.jump - 1;
            }
            break;
        }
        case Op::OrTestAcc:
        case Op::OrTestMem: {
            const double l = in.op == Op::OrTestAcc ? acc : *in.a;
            if (l != 0) {
                acc = 1.0;
                pc = start + in.jump - 1;
            }
            break;
        }
        case Op::Store: *in.dst = acc; break;
        case Op::Node: acc = in.node->Evaluate(); break;
        }
    }
    return acc;
}

#undef KINOVO_BINARY_CASES
#undef KINOVO_UNARY_CASES
#undef KINOVO_BINARY_RULES
#undef KINOVO_UNARY_RULES

} // namespace kinovo
