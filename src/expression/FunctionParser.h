/*
 * Declares the tree nodes that have one operand: a base that owns the operand, and a family of
 * final classes stamped out by macros. A concrete class supplies only its value, its table row
 * and, for most, its derivative; binding, simplifying, printing, copying and comparing run through
 * the base. Operators reach these nodes through the Parser interface and also build some
 * themselves, as when 0 - x becomes a NegFunction.
 */
#pragma once
// The one-argument functions. `FunctionParser` holds the child; each concrete class
// applies its rule (value, domain check, derivative) to the child's value.

#include "expression/Parser.h"

class FunctionParser : public Parser {
public:
    // Refuses a null child with error 20.
    explicit FunctionParser(std::unique_ptr<Parser> child);
    // Parses the window (the call's argument, parentheses included) into the child.
    explicit FunctionParser(const TextRange& range);

    // Owned here. Walks towards the root, such as the search for the interpreter, follow parent
    // pointers, so a child stored here must point back to this node.
    std::unique_ptr<Parser> child;

    double Evaluate() const override;
    bool IsConstant() const override;
    // An operator puts parentheses around an operand whose precedence is not above its own.
    int Precedence() const override;
    // OperationParser::ReplaceWith takes its node back after false, so a refusal must leave
    // newNode unmoved; after true it treats the old node as destroyed.
    bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode) override;
    void Bind(FunctionInterpreter* interpreter) override;
    // The child may be replaced meanwhile: x + 0 puts x in its own place through ReplaceChild, so
    // an earlier raw pointer to it goes stale.
    void Simplify() override;
    void AppendText(std::string& out) const override;
    std::unique_ptr<Parser> Copy() const override;
    bool Differs(const Parser& other) const override;
    // Operator rules rewrite on a true answer: SIN(x) - SIN(x) becomes 0.
    bool Equals(const Parser& other) const override;

    // Row of the function name table; 0 for the bare base.
    virtual int FunctionType() const;

protected:
    void Attach();
};

// Leaves the access public, which the Derivative declared after it relies on.
#define KINOVO_FUNCTION_CLASS_BODY(Name)                                                  \
public:                                                                                   \
    explicit Name(std::unique_ptr<Parser> child) : FunctionParser(std::move(child)) {}    \
    explicit Name(const TextRange& range) : FunctionParser(range) {}                      \
    double Evaluate() const override;                                                     \
    int FunctionType() const override;

#define KINOVO_FUNCTION_WITH_DERIVATIVE(Name)                                             \
    class Name final : public FunctionParser {                                            \
        KINOVO_FUNCTION_CLASS_BODY(Name)                                                  \
        std::unique_ptr<Parser> Derivative(std::string_view variableName) const override; \
    };

// With no Derivative here or in FunctionParser, calls reach the one inherited from Parser.
#define KINOVO_FUNCTION_WITHOUT_DERIVATIVE(Name)                                          \
    class Name final : public FunctionParser {                                            \
        KINOVO_FUNCTION_CLASS_BODY(Name)                                                  \
    };

// The macros never see the trailing row numbers, so each FunctionType definition must be kept in
// step by hand; 7 is not used here.
KINOVO_FUNCTION_WITH_DERIVATIVE(LnFunction)        // 1
KINOVO_FUNCTION_WITH_DERIVATIVE(LogFunction)       // 2
KINOVO_FUNCTION_WITH_DERIVATIVE(ExpFunction)       // 3
KINOVO_FUNCTION_WITHOUT_DERIVATIVE(AbsFunction)    // 4
KINOVO_FUNCTION_WITH_DERIVATIVE(SqrtFunction)      // 5
KINOVO_FUNCTION_WITH_DERIVATIVE(NegFunction)       // 6
KINOVO_FUNCTION_WITH_DERIVATIVE(SinFunction)       // 8
KINOVO_FUNCTION_WITH_DERIVATIVE(CosFunction)       // 9
KINOVO_FUNCTION_WITH_DERIVATIVE(TanFunction)       // 10
KINOVO_FUNCTION_WITH_DERIVATIVE(SecFunction)       // 11
KINOVO_FUNCTION_WITH_DERIVATIVE(CscFunction)       // 12
KINOVO_FUNCTION_WITH_DERIVATIVE(CotFunction)       // 13
KINOVO_FUNCTION_WITH_DERIVATIVE(ArcSinFunction)    // 14
KINOVO_FUNCTION_WITH_DERIVATIVE(ArcCosFunction)    // 15
KINOVO_FUNCTION_WITH_DERIVATIVE(ArcTanFunction)    // 16
KINOVO_FUNCTION_WITH_DERIVATIVE(ArcSecFunction)    // 17
KINOVO_FUNCTION_WITH_DERIVATIVE(ArcCscFunction)    // 18
KINOVO_FUNCTION_WITH_DERIVATIVE(ArcCotFunction)    // 19
KINOVO_FUNCTION_WITH_DERIVATIVE(HSinFunction)      // 20
KINOVO_FUNCTION_WITH_DERIVATIVE(HCosFunction)      // 21
KINOVO_FUNCTION_WITH_DERIVATIVE(HTanFunction)      // 22
KINOVO_FUNCTION_WITH_DERIVATIVE(HSecFunction)      // 23
KINOVO_FUNCTION_WITH_DERIVATIVE(HCscFunction)      // 24
KINOVO_FUNCTION_WITH_DERIVATIVE(HCotFunction)      // 25
KINOVO_FUNCTION_WITHOUT_DERIVATIVE(NotFunction)    // 26
KINOVO_FUNCTION_WITHOUT_DERIVATIVE(BitwiseCompliment) // 27
KINOVO_FUNCTION_WITHOUT_DERIVATIVE(CeilingFunction)   // 28
KINOVO_FUNCTION_WITHOUT_DERIVATIVE(FloorFunction)     // 29

#undef KINOVO_FUNCTION_WITH_DERIVATIVE
#undef KINOVO_FUNCTION_WITHOUT_DERIVATIVE
#undef KINOVO_FUNCTION_CLASS_BODY
