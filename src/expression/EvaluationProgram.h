#pragma once
// An expression tree compiled into a flat list of instructions, which the interpreter
// runs instead of walking the tree: one instruction per inner node, in the order in
// which the tree walk evaluates the nodes, each applying the same rule (ExpressionRules)
// and making its domain check at the same point, so that the value and the first error
// raised are exactly those of the tree's Evaluate. Leaves cost nothing: an operand is the
// accumulator (the value the previous instruction left), or the address of a Constant's
// value, of a variable's slot in the interpreter's table, or of a scratch register.
//
// The program holds addresses into the tree and into the table (so a Constant's value
// changed in place is seen); the interpreter compiles it again whenever the tree's shape,
// a variable's binding or the table changes. A node of a kind the program does not know (RAND,
// an unbound variable) is one instruction that calls that node's Evaluate.

#include <cstdint>
#include <vector>

class Parser;
class FunctionInterpreter;

namespace kinovo {

class EvaluationProgram {
public:
    EvaluationProgram() = default;
    EvaluationProgram(const EvaluationProgram&) = delete;
    EvaluationProgram& operator=(const EvaluationProgram&) = delete;

    // Compiles the tree under `root`, whose variables read `owner`'s table. Throws
    // std::bad_alloc (the program is then empty).
    void Compile(const Parser& root, const FunctionInterpreter& owner);
    void Clear();
    bool IsCompiled() const { return compiled; }

    // The root's value; raises what root.Evaluate() raises. Allocates nothing. Only one
    // thread may run a program at a time (it writes its scratch registers).
    double Run();

    // For tests: the number of instructions and of scratch registers.
    std::size_t InstructionCount() const { return code.size(); }
    std::size_t RegisterCount() const { return registers.size(); }

    enum class Op : std::uint8_t;

    struct Instruction {
        Op op;
        std::uint8_t function; // the function type of a function instruction
        std::uint32_t jump;    // where the tests of && and || continue when they decide
        double* dst;
        const double* a;
        union {
            const double* b;
            const Parser* node; // Op::Node
        };
    };

private:
    std::vector<Instruction> code;
    std::vector<double> registers;
    bool compiled = false;
};

} // namespace kinovo
