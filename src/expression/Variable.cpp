/*
 * Implements the tree leaf that stands for a named value. Bind looks the name up once and keeps
 * the slot index, so Evaluate only has to read that slot. Copies start unbound and raise error 19
 * until they are bound.
 */
#include "expression/Variable.h"

#include "expression/Constant.h"
#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"

Variable::Variable(std::string name, FunctionInterpreter* interpreter) : name(std::move(name))
{
    kind = kinovo::NodeKind::Variable;
    Bind(interpreter);
}

double Variable::Evaluate() const
{
    // An unbound variable (a copy or derivative not yet installed) has no table to read.
    if (interpreter == nullptr)
        RaiseError(19, -1, -1);
    return interpreter->SlotValue(index);
}

bool Variable::IsConstant() const { return false; }

int Variable::Precedence() const { return kinovo::kOperandPrecedence; }

void Variable::Bind(FunctionInterpreter* newInterpreter)
{
    interpreter = newInterpreter;
    // With null the old index stays behind, so test `interpreter`, not `index`, to learn whether
    // the variable is bound.
    if (newInterpreter != nullptr)
        index = newInterpreter->FindOrAddVariable(name);
    kinovo::NoteTreeChanged(*this);
}

void Variable::AppendText(std::string& out) const
{
    if (name.empty())
        out += "variable name???";
    else
        out += name;
}

std::unique_ptr<Parser> Variable::Derivative(std::string_view variableName) const
{
    if (name.empty() || variableName.empty())
        RaiseError(20, -1, -1);
    return kinovo::NewNode<Constant>(name == variableName ? 1.0 : 0.0);
}

std::unique_ptr<Parser> Variable::Copy() const
{
    std::string copied;
    try {
        // This string copy can itself run out of memory, and NewNode only catches failures of its
        // own `new`, hence the separate try.
        copied = name;
    } catch (const std::bad_alloc&) {
        kinovo::RaiseOutOfMemory();
    }
    return kinovo::NewNode<Variable>(std::move(copied));
}

bool Variable::Differs(const Parser& other) const { return !Equals(other); }

bool Variable::Equals(const Parser& other) const
{
    const auto* variable = dynamic_cast<const Variable*>(&other);
    // Only names count, so a bound variable equals its unbound copy.
    return variable != nullptr && variable->name == name;
}

const std::string& Variable::Name() const { return name; }

int Variable::Index() const { return index; }
