/*
 * Turns the text of an expression into a simplified tree, keeps the table of its variables and
 * evaluates the tree through a compiled program. Construct copies the text, parses it, simplifies
 * and compiles; a change reported by a node marks the program stale, and the next Evaluate
 * rebuilds it. Two per-thread variables support this: a counter that holds reports back while it
 * is above zero, and the interpreter being simplified. When no program could be compiled, Evaluate
 * walks the tree instead.
 */
#include "expression/FunctionInterpreter.h"

#include "expression/Constant.h"
#include "expression/NodeValue.h"
#include "expression/ParseSession.h"
#include "expression/Variable.h"

#include <typeinfo>

namespace {

// The text copied with one byte before it and a terminating zero after it, so that the
// parser's windows (which may end one before their start) never point outside it.
struct ParseCopy {
    std::string bytes;
    const char* base() const { return bytes.data() + 1; }
};

// Set while an interpreter edits its own tree and compiles its program afterwards
// anyway; the nodes' reports are then not needed, and on a deep tree each report would
// walk up the whole tree again.
thread_local int ownTreeEdits = 0;

// Counts instead of setting a flag because these scopes nest: Construct holds one while Simplify
// opens another. The destructor lowers the count also when an exception leaves the scope.
class OwnTreeEdit {
public:
    OwnTreeEdit() { ++ownTreeEdits; }
    ~OwnTreeEdit() { --ownTreeEdits; }
    OwnTreeEdit(const OwnTreeEdit&) = delete;
    OwnTreeEdit& operator=(const OwnTreeEdit&) = delete;
};

thread_local FunctionInterpreter* simplifying = nullptr;

// Puts back the previous interpreter at the end, not null, so a simplification that runs inside
// another leaves the outer one registered.
class SimplifyingScope {
public:
    explicit SimplifyingScope(FunctionInterpreter* interpreter) : outer(simplifying) { simplifying = interpreter; }
    ~SimplifyingScope() { simplifying = outer; }
    SimplifyingScope(const SimplifyingScope&) = delete;
    SimplifyingScope& operator=(const SimplifyingScope&) = delete;

private:
    FunctionInterpreter* outer;
};

} // namespace

namespace kinovo {

// Climbs the parent links and reports only if an interpreter is at the top; a detached subtree has
// no program to refresh. The counter belongs to the thread, not to one tree, so while it is above
// zero the reports of every tree on this thread are dropped.
void NoteTreeChanged(const Parser& node)
{
    if (ownTreeEdits > 0)
        return;
    const Parser* top = &node;
    while (top->parent != nullptr)
        top = top->parent;
    if (const auto* interpreter = dynamic_cast<const FunctionInterpreter*>(top))
        interpreter->TreeChanged();
}

TreeEditBatch::TreeEditBatch(const Parser* noted) : noted(noted) { ++ownTreeEdits; }

TreeEditBatch::~TreeEditBatch()
{
    // The count must drop before the report, or NoteTreeChanged would return at once. A batch
    // inside an OwnTreeEdit does not reach zero and reports nothing.
    if (--ownTreeEdits == 0 && noted != nullptr)
        NoteTreeChanged(*noted);
}

FunctionInterpreter* InterpreterBeingSimplified() { return simplifying; }

std::unique_ptr<FunctionInterpreter> CopyInterpreter(const FunctionInterpreter& original)
{
    auto copy = NewNode<FunctionInterpreter>();
    // The table first: binding the copied tree then finds every name at its old index,
    // also names that simplification removed from the tree.
    const int count = original.VariableCount();
    for (int i = 0; i < count; ++i)
        copy->AddVariable(original.VariableName(i));
    copy->ReplaceChild(nullptr, original.CopyRoot());
    return copy;
}

} // namespace kinovo

FunctionInterpreter::FunctionInterpreter() = default;

FunctionInterpreter::FunctionInterpreter(const TextRange& range) { Construct(range); }

FunctionInterpreter::FunctionInterpreter(std::string_view text)
{
    // An empty view may hold a null pointer, so a real address takes its place; last then lies one
    // before start, which Construct reads as length 0.
    const char* start = text.empty() ? "" : text.data();
    Construct(TextRange{start, start, start + static_cast<std::ptrdiff_t>(text.size()) - 1, nullptr});
}

FunctionInterpreter::~FunctionInterpreter() = default;

void FunctionInterpreter::Construct(const TextRange& given)
{
    const OwnTreeEdit edit;
    try {
        ParseCopy copy;
        const std::ptrdiff_t length = given.last >= given.base ? given.last - given.base + 1 : 0;
        copy.bytes.reserve(static_cast<std::size_t>(length) + 2);
        copy.bytes.push_back('\0');
        copy.bytes.append(given.base, static_cast<std::size_t>(length));
        copy.bytes.push_back('\0');

        const char* base = copy.base();
        TextRange range{base, base + (given.first - given.base), base + (given.last - given.base), this};
        // A leading = is optional in the text; AppendText writes one.
        if (!range.IsEmpty() && *range.first == '=')
            ++range.first;

        const kinovo::ParseSession session(base, base + length);
        // The limit is tested before Parse starts, so text nested too deeply is refused with error
        // 4 before a tree exists.
        if (!range.IsEmpty() && kinovo::EstimateNestingDepth(range.first, range.last) > kinovo::kMaxExpressionDepth)
            RaiseError(4, 0, 0);
        root = Parse(range);
    } catch (const std::bad_alloc&) {
        root.reset();
        kinovo::RaiseOutOfMemory();
    } catch (...) {
        root.reset();
        throw;
    }
    root->parent = this;
    try {
        Simplify();
    } catch (const std::bad_alloc&) {
        kinovo::RaiseOutOfMemory();
    }
}

// Although const, this is not a pure read: when the tree or the table has changed, CompileProgram
// rewrites the mutable program first.
double FunctionInterpreter::Evaluate() const
{
    if (!root)
        RaiseError(20, -1, -1);
    if (programStale)
        CompileProgram();
    if (program.IsCompiled())
        return program.Run();
    return kinovo::NodeValue(*root);
}

void FunctionInterpreter::CompileProgram() const
{
    // Cleared before compiling, so after running out of memory the tree walk stays in use until
    // the next change, instead of a new attempt on each call.
    programStale = false;
    if (!root) {
        program.Clear();
        return;
    }
    try {
        program.Compile(*root, *this);
    } catch (const std::bad_alloc&) {
        program.Clear(); // the tree walk gives the same values, only slower
    }
}

bool FunctionInterpreter::IsConstant() const { return !root || root->IsConstant(); }

bool FunctionInterpreter::ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode)
{
    // Without a root the old node is not looked at. A refusal leaves newNode with the caller,
    // since nothing has been moved yet.
    if ((root && oldNode != root.get()) || !newNode)
        return false;
    // Set before the swap: if Bind throws, the program made from the old tree is not run again.
    programStale = true;
    {
        const OwnTreeEdit edit;
        root = std::move(newNode);
        root->parent = this;
        root->Bind(this);
    }
    CompileProgram();
    return true;
}

void FunctionInterpreter::Simplify()
{
    if (!root)
        return;
    programStale = true;
    {
        const OwnTreeEdit edit;
        const SimplifyingScope scope(this);
        root->Simplify();
        // FoldChild gets the root only after the tree below has been simplified. Bind then
        // attaches whatever nodes the rewriting left, and both must come before compiling, which
        // reads the final tree.
        kinovo::FoldChild(*this, root);
        root->Bind(this);
    }
    CompileProgram();
}

std::string FunctionInterpreter::ToString() const
{
    if (!root)
        RaiseError(20, -1, -1);
    return Parser::ToString();
}

void FunctionInterpreter::AppendText(std::string& out) const
{
    if (!root)
        RaiseError(20, -1, -1);
    out += "= ";
    root->AppendText(out);
}

std::unique_ptr<Parser> FunctionInterpreter::Derivative(std::string_view variableName) const
{
    // An empty interpreter has the derivative 0, where ToString and CopyRoot raise error 20.
    if (!root)
        return kinovo::NewNode<Constant>(0.0);
    return root->Derivative(variableName);
}

bool FunctionInterpreter::Differs(const Parser& other) const { return !Equals(other); }

// Compares the root with `other` as a plain tree, so the node types must match exactly. To compare
// the roots of two interpreters, use EqualsInterpreter.
bool FunctionInterpreter::Equals(const Parser& other) const
{
    if (!root)
        return false;
    const Parser& tree = *root;
    if (typeid(tree) != typeid(other))
        return false;
    return tree.Equals(other);
}

std::unique_ptr<Parser> FunctionInterpreter::CopyRoot() const
{
    if (!root)
        RaiseError(20, -1, -1);
    return root->Copy();
}

int FunctionInterpreter::VariableCount() const { return static_cast<int>(variables.size()); }

namespace {

// Tables up to this long are searched in order; longer ones through their index.
constexpr std::size_t kTableSearchedInOrder = 32;

} // namespace

int FunctionInterpreter::FindVariable(std::string_view name) const
{
    // The map is keyed by std::string, so this lookup builds a string and can run out of memory;
    // the search in order allocates nothing.
    if (nameIndex) {
        try {
            const auto found = nameIndex->find(std::string(name));
            return found == nameIndex->end() ? -1 : found->second;
        } catch (const std::bad_alloc&) {
            kinovo::RaiseOutOfMemory();
        }
    }
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

const char* FunctionInterpreter::VariableName(int index) const
{
    if (index < 0 || index >= VariableCount())
        return nullptr;
    return variables[static_cast<std::size_t>(index)].name.c_str();
}

double FunctionInterpreter::ValueOf(std::string_view name) const
{
    const int index = FindVariable(name);
    if (index < 0)
        RaiseError(19, -1, -1);
    return ValueAt(index);
}

// Does no range check, unlike SetValueAt: the index must lie in 0 .. count-1.
double FunctionInterpreter::ValueAt(int index) const { return SlotValue(index); }

std::unique_ptr<Parser> FunctionInterpreter::DerivativeFor(const Variable& variable) const
{
    return Derivative(variable.Name());
}

std::unique_ptr<Parser> FunctionInterpreter::DerivativeAt(int index) const
{
    const char* name = VariableName(index);
    if (name == nullptr)
        RaiseError(19, -1, -1);
    return Derivative(name);
}

bool FunctionInterpreter::SetValueOf(std::string_view name, double value)
{
    const int index = FindVariable(name);
    return index >= 0 && SetValueAt(index, value);
}


bool FunctionInterpreter::DiffersFromInterpreter(const FunctionInterpreter& other) const
{
    if (!root && !other.root)
        return false;
    if (!root || !other.root)
        return true;
    return root->Differs(*other.root);
}

// Two empty interpreters are equal, and an empty one never equals a filled one. The variable
// tables are not compared here.
bool FunctionInterpreter::EqualsInterpreter(const FunctionInterpreter& other) const
{
    if (!root && !other.root)
        return true;
    if (!root || !other.root)
        return false;
    return root->Equals(*other.root);
}

// Appends without looking for the name first; FindOrAddVariable is the call that avoids
// duplicates. The 33rd entry is the first to build the index.
void FunctionInterpreter::AddVariable(std::string_view name)
{
    programStale = true; // the slots may move
    try {
        variables.push_back(VariableSlot{std::string(name), 0.0});
        if (nameIndex) {
            nameIndex->emplace(variables.back().name, static_cast<int>(variables.size() - 1));
        } else if (variables.size() > kTableSearchedInOrder) {
            // The first entry of a name wins, as in the search in order.
            auto index = std::make_unique<std::unordered_map<std::string, int>>();
            for (std::size_t i = 0; i < variables.size(); ++i)
                index->emplace(variables[i].name, static_cast<int>(i));
            nameIndex = std::move(index);
        }
    } catch (const std::bad_alloc&) {
        // The slot may already be stored but absent from the index, which would hide it from
        // FindVariable, so the whole index goes.
        nameIndex.reset(); // the search in order still finds every name
        kinovo::RaiseOutOfMemory();
    }
}

int FunctionInterpreter::FindOrAddVariable(std::string_view name)
{
    const int index = FindVariable(name);
    if (index >= 0)
        return index;
    AddVariable(name);
    return VariableCount() - 1;
}
