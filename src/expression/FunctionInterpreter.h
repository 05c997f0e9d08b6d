#pragma once
// One complete expression: the parsed and simplified tree and the table of the variables
// its text names, in the order of their first appearance.
//
// Typical use:
//     FunctionInterpreter f("2*sin(q1) + L/2");       // throws ParseErrorMsg on bad text
//     for (int i = 0; i < f.VariableCount(); ++i) bind(f.VariableName(i));
//     f.SetValueAt(i, value); ...; double y = f.Evaluate(); // may throw a domain error

#include "expression/EvaluationProgram.h"
#include "expression/Parser.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Variable;

struct VariableSlot {
    std::string name;
    double value = 0.0;
};

class FunctionInterpreter final : public Parser {
public:
    // Parses and simplifies the window (first == base, last == base + length - 1);
    // throws ParseErrorMsg when the text is rejected. `owner` is ignored.
    explicit FunctionInterpreter(const TextRange& range);
    // The same over a whole text.
    explicit FunctionInterpreter(std::string_view text);
    // No tree and an empty table: AddVariable and ReplaceChild fill it (a copy of
    // another interpreter is made that way, see CopyInterpreter).
    FunctionInterpreter();
    ~FunctionInterpreter() override;

    double Evaluate() const override;
    bool IsConstant() const override;
    // The old root must be the current one (or there is none); the new root is bound.
    bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode) override;
    void Simplify() override;
    std::string ToString() const override;
    void AppendText(std::string& out) const override;
    std::unique_ptr<Parser> Derivative(std::string_view variableName) const override;
    bool Differs(const Parser& other) const override;
    bool Equals(const Parser& other) const override;

    virtual std::unique_ptr<Parser> CopyRoot() const;
    virtual int VariableCount() const;
    virtual int FindVariable(std::string_view name) const;
    // Null when the index is outside 0 .. count-1; valid until the table grows.
    virtual const char* VariableName(int index) const;
    virtual double ValueOf(std::string_view name) const;
    virtual double ValueAt(int index) const;
    virtual std::unique_ptr<Parser> DerivativeFor(const Variable& variable) const;
    virtual std::unique_ptr<Parser> DerivativeAt(int index) const;
    virtual bool SetValueOf(std::string_view name, double value);
    // Inline: the integrator calls it for every variable before every evaluation.
    virtual bool SetValueAt(int index, double value)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= variables.size())
            return false;
        variables[static_cast<std::size_t>(index)].value = value;
        return true;
    }
    virtual bool DiffersFromInterpreter(const FunctionInterpreter& other) const;
    virtual bool EqualsInterpreter(const FunctionInterpreter& other) const;
    virtual void AddVariable(std::string_view name);
    virtual int FindOrAddVariable(std::string_view name);

    // The tree, for ReplaceChild and for inspection; null only before construction ends.
    const Parser* Root() const { return root.get(); }

    // What a bound Variable reads; no checks, no lookup.
    double SlotValue(int index) const { return variables[static_cast<std::size_t>(index)].value; }
    // Where that value lives; valid until the table grows.
    const double* SlotAddress(int index) const { return &variables[static_cast<std::size_t>(index)].value; }

    // Evaluate runs the tree compiled into a flat program; any change of the tree or of
    // the table makes the program stale, and the next Evaluate compiles it again. The
    // nodes report their changes here (kinovo::NoteTreeChanged).
    void TreeChanged() const { programStale = true; }

private:
    void Construct(const TextRange& range);
    void CompileProgram() const;

    std::unique_ptr<Parser> root;
    std::vector<VariableSlot> variables;
    mutable kinovo::EvaluationProgram program;
    mutable bool programStale = true;
    // Index of the names once the table is too long to search from the start for every
    // variable the parser meets (a long sum of many different names); null before.
    std::unique_ptr<std::unordered_map<std::string, int>> nameIndex;
};

namespace kinovo {

// An independent interpreter with the same table (names in the same order, so the same
// indices; values 0 as after parsing) and a copy of the tree bound to it. Only reads
// `original`: it may evaluate on another thread meanwhile. Raises what CopyRoot raises.
std::unique_ptr<FunctionInterpreter> CopyInterpreter(const FunctionInterpreter& original);

// Tells the interpreter that holds `node`'s tree, if any, that the tree has changed.
void NoteTreeChanged(const Parser& node);

// Holds the nodes' reports back while a walk changes or binds many nodes of one tree;
// at its end the outermost batch reports once, for `noted` (when not null). Each report
// walks up to the top of the tree, so reporting node by node along a long chain would
// take time quadratic in its length.
class TreeEditBatch {
public:
    explicit TreeEditBatch(const Parser* noted);
    ~TreeEditBatch();
    TreeEditBatch(const TreeEditBatch&) = delete;
    TreeEditBatch& operator=(const TreeEditBatch&) = delete;

private:
    const Parser* noted;
};

// The interpreter whose Simplify runs on this thread, or null: the rewrite rules bind
// their copies to it without walking up to the top of the tree.
FunctionInterpreter* InterpreterBeingSimplified();

} // namespace kinovo
