/*
 * Derives equations of motion by symbolic differentiation of expression trees.
 * DeriveLagrangeEquations builds L, differentiates it by each velocity to get the momenta, and
 * differentiates those again for the mass entries and the right-hand sides. The intermediate trees
 * are Expression objects, which record where each unknown occurs so that differentiation can skip
 * the other parts. Only the finished sums and mass entries are put into interpreters. The input
 * trees are copied throughout and stay with the caller.
 */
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

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace kinovo {
namespace {

// These must equal the values OperatorType() returns for the three operators, since Derivative and
// FindUndifferentiable choose their cases by them.
constexpr int kPlus = 3;
constexpr int kMinus = 4;
constexpr int kMultiply = 5;

// Holds a detached tree while the engine simplifies it: the rewrite rules replace nodes
// through their parents, so the top needs one. The intermediate derivatives live here,
// outside any interpreter, which would compile every one of them for evaluation.
class TreeHolder final : public Parser {
public:
    // The tree points back to this holder, so the holder has to stay in place until Release.
    explicit TreeHolder(Node tree) : root(std::move(tree)) { root->parent = this; }

    bool ReplaceChild(const Parser* oldNode, std::unique_ptr<Parser>&& newNode) override
    {
        // Only the root can be replaced here. A node deeper down has its own parent to do it.
        if (oldNode != root.get() || !newNode)
            return false;
        root = std::move(newNode);
        root->parent = this;
        return true;
    }

    Node Release()
    {
        // The holder is about to go away, and the tree must not keep a pointer to it.
        root->parent = nullptr;
        return std::move(root);
    }

    Node root;
};

// The engine's simplification of a detached tree, as an interpreter runs it on its own.
Node Simplified(Node tree)
{
    // Simplify may swap the top node through ReplaceChild, so the root is read from the holder
    // again for each step and not kept in a local.
    TreeHolder holder(std::move(tree));
    holder.root->Simplify();
    FoldChild(holder, holder.root);
    return holder.Release();
}

// True only for a literal constant. A tree such as x - x counts as zero only once simplification
// has reduced it to one, so callers test simplified trees.
bool IsZero(const Parser& tree)
{
    const auto* constant = dynamic_cast<const Constant*>(&tree);
    return constant != nullptr && constant->value == 0.0;
}

// The names a system differentiates by, numbered.
class Unknowns {
public:
    explicit Unknowns(const LagrangianSystem& system)
    {
        // emplace keeps the first number of a repeated name and the size does not grow, so the
        // numbers stay dense from 0 to Count() - 1.
        for (const auto* names : {&system.coordinates, &system.velocities, &system.timeNames})
            for (const std::string& name : *names)
                numbers.emplace(name, static_cast<int>(numbers.size()));
    }
    int Count() const { return static_cast<int>(numbers.size()); }
    int NumberOf(const std::string& name) const
    {
        const auto found = numbers.find(name);
        return found == numbers.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string, int> numbers;
};

// A simplified expression with, for each of its nodes, which unknowns the subtree holds.
// Its derivatives skip every part that holds none of the unknown they are taken by: the
// engine's rules would give there a tree that simplifies to 0, so the simplified result
// is the same, and the work is only where the unknown is.
class Expression {
public:
    // The tree must already be simplified, because IsZero looks only at its top node. The unknowns
    // are kept by pointer and have to outlive the expression.
    Expression(Node simplifiedTree, const Unknowns& unknowns) : tree(std::move(simplifiedTree)), unknowns(&unknowns)
    {
        Index();
    }

    const Parser& Tree() const { return *tree; }
    bool IsZero() const { return kinovo::IsZero(*tree); }

    // The partial derivative by `name`, simplified.
    Expression Partial(const std::string& name) const
    {
        const int unknown = unknowns->NumberOf(name);
        // A name that is not numbered, or does not occur in the tree, gives 0 without any
        // differentiation. The test also keeps a negative number away from Holds.
        if (unknown < 0 || !Holds(*tree, unknown))
            return Expression(Number(0.0), *unknowns);
        return Expression(Simplified(Derivative(*tree, name, unknown)), *unknowns);
    }

private:
    bool Holds(const Parser& node, int unknown) const
    {
        const std::vector<std::uint64_t>& set = holds.at(&node);
        // One bit per unknown in 64-bit words: unknown 70 is bit 6 of word 1.
        return (set[static_cast<std::size_t>(unknown / 64)] >> (unknown % 64)) & 1u;
    }

    // One walk, children before their parents, without recursion.
    void Index()
    {
        // The list grows while it is walked, hence the index in place of an iterator. A node is
        // put in before its children, so reading the list backwards meets the children first.
        std::vector<const Parser*> order{tree.get()};
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (const auto* function = dynamic_cast<const FunctionParser*>(order[i]))
                order.push_back(function->child.get());
            else if (const auto* operation = OperationParser::Link(order[i])) {
                order.push_back(operation->left.get());
                order.push_back(operation->right.get());
            } else if (const auto* random = dynamic_cast<const RandomFunction*>(order[i]); random && random->argument)
                order.push_back(random->argument.get());
        }
        // Rounded up, with at least one word: 0 unknowns take 1 word, 64 take 2.
        const std::size_t words = static_cast<std::size_t>(unknowns->Count() / 64 + 1);
        for (auto node = order.rbegin(); node != order.rend(); ++node) {
            std::vector<std::uint64_t> set(words, 0);
            // The child's set must already be in the map, which the backward order ensures; at()
            // would throw otherwise.
            auto add = [&](const Parser* child) {
                const std::vector<std::uint64_t>& other = holds.at(child);
                for (std::size_t w = 0; w < words; ++w)
                    set[w] |= other[w];
            };
            // A variable outside the system, such as a parameter, leaves its set empty and so
            // counts as a constant in every derivative.
            if (const auto* variable = dynamic_cast<const Variable*>(*node)) {
                if (const int unknown = unknowns->NumberOf(variable->name); unknown >= 0)
                    set[static_cast<std::size_t>(unknown / 64)] |= std::uint64_t{1} << (unknown % 64);
            } else if (const auto* function = dynamic_cast<const FunctionParser*>(*node)) {
                add(function->child.get());
            } else if (const auto* operation = OperationParser::Link(*node)) {
                add(operation->left.get());
                add(operation->right.get());
            } else if (const auto* random = dynamic_cast<const RandomFunction*>(*node); random && random->argument) {
                add(random->argument.get());
            }
            // The key is the node's address. Moving the expression, as the vector of momenta does,
            // leaves the nodes where they are and the keys valid.
            holds.emplace(*node, std::move(set));
        }
    }

    // The engine's derivative of `node`, its sums and products taken apart here so that
    // the parts without the unknown are left out: d(a +- b) = da +- db, and d(a * b) is
    // a * db or da * b when only one factor holds it. A sum along its chain of left
    // operands is taken in a loop.
    Node Derivative(const Parser& node, const std::string& name, int unknown) const
    {
        // The result is not simplified yet; Partial does that once for the whole tree.
        if (!Holds(node, unknown))
            return Number(0.0);
        const OperationParser* operation = OperationParser::Link(&node);
        // Functions and leaves go to the engine, which differentiates everything below them by its
        // own rules.
        if (operation == nullptr)
            return node.Derivative(name);
        const int type = operation->OperatorType();
        if (type == kMultiply) {
            // For m * w by w only the right factor holds w, so the result is m times the
            // derivative of w, without the term for m. At least one side holds the unknown, since
            // the node itself does.
            const bool left = Holds(*operation->left, unknown), right = Holds(*operation->right, unknown);
            if (!left)
                return Apply<MultiplyOperator>(operation->left->Copy(), Derivative(*operation->right, name, unknown));
            if (!right)
                return Apply<MultiplyOperator>(Derivative(*operation->left, name, unknown), operation->right->Copy());
            // Both factors hold the unknown, as in q * sin(q), so the full product rule is needed.
            // The factors are copied because this tree still owns them.
            return Apply<PlusOperator>(
                Apply<MultiplyOperator>(Derivative(*operation->left, name, unknown), operation->right->Copy()),
                Apply<MultiplyOperator>(operation->left->Copy(), Derivative(*operation->right, name, unknown)));
        }
        // Quotients, powers and the other operators are left to the engine as a whole.
        if (type != kPlus && type != kMinus)
            return node.Derivative(name);
        // Collects the sum from the top down. For a + b - c the chain is the minus, then the plus,
        // and the left operand of the last link is a.
        std::vector<const OperationParser*> chain{operation};
        for (const OperationParser* below = OperationParser::Link(operation->left.get());
             below != nullptr && (below->OperatorType() == kPlus || below->OperatorType() == kMinus);
             below = OperationParser::Link(below->left.get()))
            chain.push_back(below);
        // Starts from the leftmost operand and goes back up, so a + b - c becomes da, then da +
        // db, then da + db - dc, with each sign kept. If a does not hold the unknown, the start is
        // a 0 that the later simplification removes.
        Node sum = Derivative(*chain.back()->left, name, unknown);
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            const Parser& term = *(*link)->right;
            if (!Holds(term, unknown))
                continue; // a sum or difference with 0
            if ((*link)->OperatorType() == kPlus)
                sum = Apply<PlusOperator>(std::move(sum), Derivative(term, name, unknown));
            else
                sum = Apply<MinusOperator>(std::move(sum), Derivative(term, name, unknown));
        }
        return sum;
    }

    Node tree;
    const Unknowns* unknowns;
    std::unordered_map<const Parser*, std::vector<std::uint64_t>> holds;
};

// `sum` plus or minus `term`; a null sum is none yet.
void Accumulate(Node& sum, Node term, bool subtract)
{
    // A first term that is subtracted has nothing to be taken from, so it is negated instead. This
    // avoids a leading 0 in the sum.
    if (!sum) {
        sum = subtract ? Call<NegFunction>(std::move(term)) : std::move(term);
        return;
    }
    sum = subtract ? Apply<MinusOperator>(std::move(sum), std::move(term))
                   : Apply<PlusOperator>(std::move(sum), std::move(term));
}

void AccumulateNonZero(Node& sum, const Expression& term, bool subtract)
{
    // The term is copied because the expression keeps its own tree.
    if (!term.IsZero())
        Accumulate(sum, term.Tree().Copy(), subtract);
}

// A finished equation: installed in an interpreter of its own, bound and simplified.
std::unique_ptr<FunctionInterpreter> Finished(Node tree)
{
    auto interpreter = NewNode<FunctionInterpreter>();
    interpreter->ReplaceChild(nullptr, std::move(tree));
    interpreter->Simplify();
    return interpreter;
}

Node Lagrangian(const LagrangianSystem& system)
{
    // The kinetic energy must not be null. Without a potential, L is just T.
    Node tree = system.kinetic->Copy();
    if (system.potential)
        tree = Apply<MinusOperator>(std::move(tree), system.potential->Copy());
    return Simplified(std::move(tree));
}

} // namespace

// For L = w^2 / 2 - k * q^2 / 2 the momentum is w, the mass entry is 1, and the right-hand side
// comes out as -k * q: the momentum holds neither q nor the time, so the coupling terms vanish.
LagrangianEquations DeriveLagrangeEquations(const LagrangianSystem& system)
{
    const std::size_t n = system.coordinates.size();
    const Unknowns unknowns(system);
    const Expression lagrangian(Lagrangian(system), unknowns);
    // A missing dissipation function becomes the constant 0, whose derivatives are dropped below
    // like any other zero term.
    const Expression dissipation(Simplified(system.dissipation ? system.dissipation->Copy() : Number(0.0)), unknowns);

    std::vector<Expression> momenta; // dL/dw_i
    for (const std::string& velocity : system.velocities)
        momenta.push_back(lagrangian.Partial(velocity));

    LagrangianEquations equations;
    for (std::size_t i = 0; i < n; ++i) {
        // Only the upper triangle is derived, since the order of the two derivatives does not
        // matter. With two coordinates these are (0,0), (0,1) and (1,1), and (1,0) is filled from
        // (0,1).
        for (std::size_t j = i; j < n; ++j) {
            const Expression entry = momenta[i].Partial(system.velocities[j]);
            if (entry.IsZero())
                continue;
            const int row = static_cast<int>(i), column = static_cast<int>(j);
            // Each interpreter owns its tree, so the mirrored entry needs a copy of its own.
            if (i != j)
                equations.mass[{column, row}] = Finished(entry.Tree().Copy());
            equations.mass[{row, column}] = Finished(entry.Tree().Copy());
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        // Stays null until a term that is not zero arrives.
        Node sum;
        AccumulateNonZero(sum, lagrangian.Partial(system.coordinates[i]), false);
        // Together with the loop over the time names, this is the part of the momentum's total
        // time derivative that holds no acceleration. It belongs on the left of the equation,
        // hence the subtraction.
        for (std::size_t j = 0; j < n; ++j) {
            const Expression coupling = momenta[i].Partial(system.coordinates[j]);
            if (!coupling.IsZero())
                Accumulate(sum, Apply<MultiplyOperator>(coupling.Tree().Copy(), NewNode<Variable>(system.velocities[j])),
                           true);
        }
        for (const std::string& time : system.timeNames)
            AccumulateNonZero(sum, momenta[i].Partial(time), true);
        AccumulateNonZero(sum, dissipation.Partial(system.velocities[i]), true);
        // A force is added as it is and not differentiated, so it may use functions that have no
        // derivative.
        if (i < system.forces.size() && system.forces[i])
            Accumulate(sum, system.forces[i]->Copy(), false);
        // A coordinate without any term still gets an equation, 0, so that rhs[i] stays matched to
        // coordinate i.
        equations.rhs.push_back(Finished(sum ? std::move(sum) : Number(0.0)));
    }
    return equations;
}

const Parser* FindUndifferentiable(const Parser& tree)
{
    // An explicit stack, so a deep tree does not use up the call stack.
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
            if (type != kPlus && type != kMinus && type != kMultiply && type != 6 && type != 8) // / ^
                return node;
            // The right operand goes in first so that the left one is looked at first, and the
            // node found is the leftmost in the order of writing.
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
