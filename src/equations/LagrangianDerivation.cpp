#include "equations/LagrangianDerivation.h"

#include "expression/Constant.h"
#include "expression/ExpressionPrinter.h"
#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/RandomFunction.h"
#include "expression/TreeBuilding.h"
#include "expression/Variable.h"

#include <string_view>

namespace kinovo {
namespace {

using Expression = std::unique_ptr<FunctionInterpreter>;

// A tree installed in an interpreter of its own and simplified there.
Expression Simplified(Node tree)
{
    auto expression = NewNode<FunctionInterpreter>();
    expression->ReplaceChild(nullptr, std::move(tree));
    expression->Simplify();
    return expression;
}

bool IsZero(const FunctionInterpreter& expression)
{
    const auto* constant = dynamic_cast<const Constant*>(expression.Root());
    return constant != nullptr && constant->value == 0.0;
}

// The partial derivative by `name`, simplified. The interpreter's table names every
// variable its tree ever held, so a name missing from it cannot occur in the tree.
Expression Partial(const FunctionInterpreter& expression, const std::string& name)
{
    if (expression.FindVariable(name) < 0)
        return Simplified(Number(0.0));
    return Simplified(expression.Derivative(name));
}

// Sums terms into one tree: `sum` so far (null for none) plus or minus `term`.
void Accumulate(Node& sum, Node term, bool subtract)
{
    if (!sum) {
        sum = subtract ? Call<NegFunction>(std::move(term)) : std::move(term);
        return;
    }
    sum = subtract ? Apply<MinusOperator>(std::move(sum), std::move(term))
                   : Apply<PlusOperator>(std::move(sum), std::move(term));
}

void AccumulateNonZero(Node& sum, const FunctionInterpreter& term, bool subtract)
{
    if (!IsZero(term))
        Accumulate(sum, term.CopyRoot(), subtract);
}

Expression Lagrangian(const LagrangianSystem& system)
{
    Node tree = system.kinetic->Copy();
    if (system.potential)
        tree = Apply<MinusOperator>(std::move(tree), system.potential->Copy());
    return Simplified(std::move(tree));
}

Expression ZeroOr(const Parser* tree) { return Simplified(tree ? tree->Copy() : Number(0.0)); }

} // namespace

LagrangianEquations DeriveLagrangeEquations(const LagrangianSystem& system)
{
    const std::size_t n = system.coordinates.size();
    const Expression lagrangian = Lagrangian(system);
    const Expression dissipation = ZeroOr(system.dissipation);

    std::vector<Expression> momenta; // dL/dw_i
    for (const std::string& velocity : system.velocities)
        momenta.push_back(Partial(*lagrangian, velocity));

    LagrangianEquations equations;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            Expression entry = Partial(*momenta[i], system.velocities[j]);
            if (IsZero(*entry))
                continue;
            const std::pair<int, int> position{static_cast<int>(i), static_cast<int>(j)};
            if (i != j)
                equations.mass[{position.second, position.first}] = CopyInterpreter(*entry);
            equations.mass[position] = std::move(entry);
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        Node sum;
        AccumulateNonZero(sum, *Partial(*lagrangian, system.coordinates[i]), false);
        for (std::size_t j = 0; j < n; ++j) {
            const Expression coupling = Partial(*momenta[i], system.coordinates[j]);
            if (!IsZero(*coupling))
                Accumulate(sum, Apply<MultiplyOperator>(coupling->CopyRoot(), NewNode<Variable>(system.velocities[j])),
                           true);
        }
        for (const std::string& time : system.timeNames)
            AccumulateNonZero(sum, *Partial(*momenta[i], time), true);
        AccumulateNonZero(sum, *Partial(*dissipation, system.velocities[i]), true);
        if (i < system.forces.size() && system.forces[i])
            Accumulate(sum, system.forces[i]->Copy(), false);
        equations.rhs.push_back(Simplified(sum ? std::move(sum) : Number(0.0)));
    }
    return equations;
}

const Parser* FindUndifferentiable(const Parser& tree)
{
    std::vector<const Parser*> pending{&tree};
    while (!pending.empty()) {
        const Parser* node = pending.back();
        pending.pop_back();
        if (dynamic_cast<const RandomFunction*>(node))
            return node;
        if (const auto* function = dynamic_cast<const FunctionParser*>(node)) {
            switch (function->FunctionType()) {
            case 4: case 26: case 27: case 28: case 29: return node; // ABS ! ~ CEIL FLOOR
            default: pending.push_back(function->child.get());
            }
        } else if (const auto* operation = dynamic_cast<const OperationParser*>(node)) {
            const int type = operation->OperatorType();
            if (type != 3 && type != 4 && type != 5 && type != 6 && type != 8) // + - * / ^
                return node;
            pending.push_back(operation->right.get());
            pending.push_back(operation->left.get());
        }
    }
    return nullptr;
}

std::string WrittenName(const Parser& node)
{
    if (dynamic_cast<const RandomFunction*>(&node))
        return "rand";
    if (const auto* function = dynamic_cast<const FunctionParser*>(&node))
        return WrittenFunctionName(function->FunctionType());
    if (const auto* operation = dynamic_cast<const OperationParser*>(&node))
        return std::string(OperatorSymbol(operation->OperatorType()));
    return node.ToString();
}

} // namespace kinovo
