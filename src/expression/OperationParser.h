#pragma once
// The two-operand operators. `OperationParser` holds the operands and the common parts
// of simplification, printing and comparison; each concrete class has its own rule.

#include "expression/Parser.h"

#include <cstdint>

class OperationParser : public Parser {
protected:
    // First, so that they share the base's last word with its `kind`: the walks read them
    // at every node.
    // The operator type, kept by the concrete classes so that the walks need no call.
    std::uint8_t type = 0;
    mutable bool constantAnswer = false; // see constantEpoch
    // The links of the chain from this node down, this one included: never fewer than
    // there are (a change that shortens the chain below may leave it larger).
    std::uint32_t chainLength = 1;

public:
    // Refuses a null operand with error 20.
    OperationParser(std::unique_ptr<Parser> left, std::unique_ptr<Parser> right);
    // Parses the left window, then the right window.
    OperationParser(const TextRange& left, const TextRange& right);
    // Takes the chain of left operands apart link by link, so that destroying a long
    // chain does not recurse along it.
    ~OperationParser() override;

    std::unique_ptr<Parser> left;
    std::unique_ptr<Parser> right;

    // The walks below cross a chain of operators linked through their left operands
    // (a + b - c + ..., as texts and derivative rules build them) in a loop, from its
    // bottom up through the parents, so that only real nesting costs stack depth.
    // Each gives exactly what the recursion over the operands would give, in the
    // same order of evaluation, of table entries and of errors.
    bool IsConstant() const final;
    int Precedence() const override;
    bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode) override;
    void Bind(FunctionInterpreter* interpreter) final;
    // Simplifies and folds both operands, then tries the operator's own rules
    // (ApplyRules); along a chain, node by node from its bottom up.
    void Simplify() final;
    void AppendText(std::string& out) const final;
    std::unique_ptr<Parser> Copy() const final;
    // The rule of each operator (DerivativeWith), applied along the chain.
    std::unique_ptr<Parser> Derivative(std::string_view variableName) const final;
    bool Differs(const Parser& other) const final;
    bool Equals(const Parser& other) const final;

    virtual int OperatorType() const;
    // Puts `node` in this node's place in its parent; this node is destroyed. When `node`
    // is one of the operands, that operand is moved out first so that it survives.
    virtual bool ReplaceWith(std::unique_ptr<Parser>&& node);

    // The next link down the chain: the left operand when it is an operator node.
    static const OperationParser* Link(const Parser* node)
    {
        return node != nullptr && node->kind == kinovo::NodeKind::Operation ? static_cast<const OperationParser*>(node)
                                                                            : nullptr;
    }
    static OperationParser* Link(Parser* node)
    {
        return node != nullptr && node->kind == kinovo::NodeKind::Operation ? static_cast<OperationParser*>(node)
                                                                            : nullptr;
    }

    // Forgets the remembered constant-ness of `node` and of the operators above it.
    static void ForgetConstness(const Parser& node);

protected:
    void Attach();
    bool ReplaceWithOperand(std::unique_ptr<Parser>& operand);
    bool ReplaceWithConstant(double value);
    // Whether the operator's own rewrite rules are tried after the common part.
    bool RulesApply() const;

    // IsConstant of this node alone: its operands' answers combined by its rule.
    virtual bool ConstantRule() const;
    // The rewrite rules, tried once both operands are simplified and folded.
    virtual void ApplyRules();
    // The derivative, given the derivative of the left operand.
    virtual bool HasDerivative() const;
    virtual std::unique_ptr<Parser> DerivativeWith(std::unique_ptr<Parser> leftDerivative,
                                                   std::string_view variableName) const;

    // The left operand's value, for the concrete Evaluate: along a chain of more than
    // kRecursiveLinks links, the links below are evaluated in a loop (EvaluateChain).
    static constexpr std::uint32_t kRecursiveLinks = 32;
    double LeftValue() const;
    double EvaluateChain() const;


private:
    void CountChain();
    bool Remembered() const;
    bool Remember(bool constant) const;
    const OperationParser* ChainBottom() const;
    const OperationParser* Above() const { return static_cast<const OperationParser*>(parent); }

    // IsConstant's answer, kept for the rest of one outermost IsConstant, Equals or
    // Simplify on this thread. Like evaluation, which writes the program's registers,
    // this keeps a tree to one thread at a time.
    mutable std::uint64_t constantEpoch = 0; // when constantAnswer was found (0: never)
};

#define KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
public:                                                                                          \
    Name(std::unique_ptr<Parser> l, std::unique_ptr<Parser> r) : OperationParser(std::move(l), std::move(r)) \
    {                                                                                            \
        type = static_cast<std::uint8_t>(Name::OperatorType());                                  \
    }                                                                                            \
    Name(const TextRange& l, const TextRange& r) : OperationParser(l, r)                         \
    {                                                                                            \
        type = static_cast<std::uint8_t>(Name::OperatorType());                                  \
    }                                                                                            \
    double Evaluate() const override;                                                            \
    int OperatorType() const override;                                                           \
                                                                                                 \
protected:                                                                                       \
    void ApplyRules() override;

#define KINOVO_OPERATOR(Name)                                                                    \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
    };
#define KINOVO_OPERATOR_WITH_DERIVATIVE(Name)                                                    \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
        bool HasDerivative() const override { return true; }                                     \
        std::unique_ptr<Parser> DerivativeWith(std::unique_ptr<Parser> leftDerivative,           \
                                               std::string_view variableName) const override;    \
    };
#define KINOVO_OPERATOR_WITH_CONSTANT_CASES(Name)                                                \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
        bool ConstantRule() const override;                                                      \
    };
#define KINOVO_OPERATOR_WITH_DERIVATIVE_AND_CONSTANT_CASES(Name)                                 \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
        bool ConstantRule() const override;                                                      \
        bool HasDerivative() const override { return true; }                                     \
        std::unique_ptr<Parser> DerivativeWith(std::unique_ptr<Parser> leftDerivative,           \
                                               std::string_view variableName) const override;    \
    };

KINOVO_OPERATOR_WITH_DERIVATIVE(PlusOperator)                         // 3  +
KINOVO_OPERATOR_WITH_DERIVATIVE(MinusOperator)                        // 4  -
KINOVO_OPERATOR_WITH_DERIVATIVE_AND_CONSTANT_CASES(MultiplyOperator)  // 5  *
KINOVO_OPERATOR_WITH_DERIVATIVE_AND_CONSTANT_CASES(DivideOperator)    // 6  /
KINOVO_OPERATOR(ModulusOperator)                                      // 7  %
KINOVO_OPERATOR_WITH_DERIVATIVE_AND_CONSTANT_CASES(PowerOperator)     // 8  ^
KINOVO_OPERATOR(IsLessThanOperator)                                   // 9  <
KINOVO_OPERATOR(IsGreaterThanOperator)                                // 10 >
KINOVO_OPERATOR(IsEqualToOperator)                                    // 11 ==
KINOVO_OPERATOR(IsNotEqualToOperator)                                 // 12 !=
KINOVO_OPERATOR(IsLessThanOrEqualToOperator)                          // 13 <=
KINOVO_OPERATOR(IsGreaterThanOrEqualToOperator)                       // 14 >=
KINOVO_OPERATOR_WITH_CONSTANT_CASES(AndOperator)                      // 15 &&
KINOVO_OPERATOR_WITH_CONSTANT_CASES(OrOperator)                       // 16 ||
KINOVO_OPERATOR_WITH_CONSTANT_CASES(BitwiseAndOperator)               // 18 &
KINOVO_OPERATOR_WITH_CONSTANT_CASES(BitwiseInclusiveOrOperator)       // 19 |
KINOVO_OPERATOR(BitwiseExclusiveOrOperator)                           // 20 !&

#undef KINOVO_OPERATOR
#undef KINOVO_OPERATOR_WITH_DERIVATIVE
#undef KINOVO_OPERATOR_WITH_CONSTANT_CASES
#undef KINOVO_OPERATOR_WITH_DERIVATIVE_AND_CONSTANT_CASES
#undef KINOVO_OPERATOR_CLASS_BODY
