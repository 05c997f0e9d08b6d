#pragma once
// The value of an operand, as its Evaluate gives it. Half the nodes of a tree are
// leaves; reading them directly saves a virtual call each on the integrator's hot path.

#include "expression/Constant.h"
#include "expression/FunctionInterpreter.h"
#include "expression/Variable.h"

namespace kinovo {

inline double NodeValue(const Parser& node)
{
    switch (node.kind) {
    case NodeKind::Constant:
        return static_cast<const Constant&>(node).value;
    case NodeKind::Variable: {
        const auto& variable = static_cast<const Variable&>(node);
        if (variable.interpreter != nullptr)
            return variable.interpreter->SlotValue(variable.index);
        return variable.Evaluate(); // raises the unbound variable's error
    }
    default:
        return node.Evaluate();
    }
}

} // namespace kinovo
