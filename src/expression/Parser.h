#pragma once
// Base of every node of an expression tree. The node operations (Evaluate ... Equals)
// are overridden by the node classes; the parsing operations (ClassifyOperator ...
// StripParentheses) are shared by all of them and run on whichever node is being built.

#include "expression/OperatorToken.h"
#include "expression/ParseErrorMsg.h"
#include "expression/TextRange.h"

#include <memory>
#include <string>
#include <string_view>

class FunctionInterpreter;

namespace kinovo {
// Lets operators read their leaf operands without a virtual call (see NodeValue), and
// lets the walks over a chain of operators find its links without a dynamic cast.
enum class NodeKind : unsigned char { Inner, Constant, Variable, Operation };
} // namespace kinovo

class Parser {
public:
    Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    virtual ~Parser();

    // The node or interpreter that owns this node; null while the node is detached.
    Parser* parent = nullptr;

    // --- node operations ---
    virtual double Evaluate() const;
    virtual bool IsConstantNode() const;
    // True when the value depends on no variable and no random number.
    virtual bool IsConstant() const;
    virtual int Precedence() const;
    // Takes `newNode` in place of the child `oldNode` (which is destroyed) and answers
    // true; answers false, leaving `newNode` with the caller, when `oldNode` is no child.
    virtual bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode);
    virtual void Bind(FunctionInterpreter* interpreter);
    // Simplifies the subtree in place; the node may replace itself in its parent, so
    // the caller must not use it afterwards.
    virtual void Simplify();
    virtual std::string ToString() const;
    // A new, unbound, unsimplified tree for the derivative by the named variable.
    virtual std::unique_ptr<Parser> Derivative(std::string_view variableName) const;
    // A new, unbound tree of the same shape.
    virtual std::unique_ptr<Parser> Copy() const;
    virtual bool Differs(const Parser& other) const;
    virtual bool Equals(const Parser& other) const;

    // What kind of leaf this node is, for NodeValue; set by the leaf classes.
    kinovo::NodeKind kind = kinovo::NodeKind::Inner;

    // Appends this node's printed form (what ToString returns) to `out`.
    virtual void AppendText(std::string& out) const;

    // --- parsing operations ---
    virtual OperatorToken ClassifyOperator(const TextRange& range, const char* position);
    virtual bool ParseNumber(const TextRange& range, std::unique_ptr<Parser>& node);
    virtual bool ParseNamedConstant(const TextRange& range, std::unique_ptr<Parser>& node);
    virtual std::unique_ptr<Parser> MakeFunctionFromText(const TextRange& range, int functionType);
    virtual std::unique_ptr<Parser> MakeFunction(int functionType, std::unique_ptr<Parser> child) const;
    virtual std::unique_ptr<Parser> MakeOperatorFromText(const TextRange& range, const OperatorToken& token);
    virtual std::unique_ptr<Parser> MakeOperator(int operatorType, std::unique_ptr<Parser> left,
                                                 std::unique_ptr<Parser> right) const;
    // 0 binary, 1 prefix, 2 the sign of a number's exponent.
    virtual int ClassifySign(const TextRange& range, const char* position);
    virtual std::unique_ptr<Parser> ParseOperand(const TextRange& range);
    // 0 no call, 1 .. 29 the function type, 30 an unknown name.
    virtual int FindFunctionName(const TextRange& range);
    virtual OperatorToken FindSplitOperator(const TextRange& range);
    virtual bool IsBlank(const TextRange& range);
    virtual std::unique_ptr<Parser> Parse(TextRange range);
    virtual void Trim(TextRange& range);
    [[noreturn]] virtual void RaiseError(int type, int start, int end) const;
    virtual void StripParentheses(TextRange& range);
};

namespace kinovo {

// Allocates a node; a failed allocation raises error 4 like everywhere in the engine.
template <class Node, class... Args>
std::unique_ptr<Node> NewNode(Args&&... args);

[[noreturn]] void RaiseOutOfMemory();

template <class Node, class... Args>
std::unique_ptr<Node> NewNode(Args&&... args)
{
    Node* node = nullptr;
    try {
        node = new Node(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory();
    }
    return std::unique_ptr<Node>(node);
}

} // namespace kinovo
