#pragma once
// The two-operand operators. `OperationParser` holds the operands and the common parts
// of simplification, printing and comparison; each concrete class has its own rule.

#include "expression/Parser.h"

class OperationParser : public Parser {
public:
    // Refuses a null operand with error 20.
    OperationParser(std::unique_ptr<Parser> left, std::unique_ptr<Parser> right);
    // Parses the left window, then the right window.
    OperationParser(const TextRange& left, const TextRange& right);

    std::unique_ptr<Parser> left;
    std::unique_ptr<Parser> right;

    bool IsConstant() const override;
    int Precedence() const override;
    bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode) override;
    void Bind(FunctionInterpreter* interpreter) override;
    // Simplifies and folds both operands; the concrete classes then try their rules.
    void Simplify() override;
    void AppendText(std::string& out) const override;
    std::unique_ptr<Parser> Copy() const override;
    bool Differs(const Parser& other) const override;
    bool Equals(const Parser& other) const override;

    virtual int OperatorType() const;
    // Puts `node` in this node's place in its parent; this node is destroyed. When `node`
    // is one of the operands, that operand is moved out first so that it survives.
    virtual bool ReplaceWith(std::unique_ptr<Parser>&& node);

protected:
    void Attach();
    bool ReplaceWithOperand(std::unique_ptr<Parser>& operand);
    bool ReplaceWithConstant(double value);
    // Whether the operator's own rewrite rules are tried after the common part.
    bool RulesApply() const;
};

#define KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
public:                                                                                          \
    Name(std::unique_ptr<Parser> l, std::unique_ptr<Parser> r) : OperationParser(std::move(l), std::move(r)) {} \
    Name(const TextRange& l, const TextRange& r) : OperationParser(l, r) {}                     \
    double Evaluate() const override;                                                            \
    void Simplify() override;                                                                    \
    int OperatorType() const override;

#define KINOVO_OPERATOR(Name)                                                                    \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
    };
#define KINOVO_OPERATOR_WITH_DERIVATIVE(Name)                                                    \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
        std::unique_ptr<Parser> Derivative(std::string_view variableName) const override;        \
    };
#define KINOVO_OPERATOR_WITH_CONSTANT_CASES(Name)                                                \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
        bool IsConstant() const override;                                                        \
    };
#define KINOVO_OPERATOR_WITH_DERIVATIVE_AND_CONSTANT_CASES(Name)                                 \
    class Name final : public OperationParser {                                                  \
        KINOVO_OPERATOR_CLASS_BODY(Name)                                                         \
        bool IsConstant() const override;                                                        \
        std::unique_ptr<Parser> Derivative(std::string_view variableName) const override;        \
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
