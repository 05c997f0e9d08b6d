#pragma once
// Equations of motion from energies: the Euler-Lagrange equations of a mechanism given
// by its kinetic energy T, potential energy V, Rayleigh dissipation function D and the
// generalized forces Q in coordinates q with velocities w. With L = T - V:
//
//     dq_i/dt = w_i
//     sum_j d2L/dw_i dw_j * dw_j/dt = dL/dq_i - sum_j d2L/dw_i dq_j * w_j
//                                     - d2L/dw_i dt - dD/dw_i + Q_i
//
// Every derivative comes from the expression engine's symbolic differentiation and is
// simplified before it is differentiated again, so that a constant exponent (w^2) leaves
// no logarithm of its base behind. Uses nothing of the equation file.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FunctionInterpreter;
class Parser;

namespace kinovo {

struct LagrangianSystem {
    std::vector<std::string> coordinates;
    std::vector<std::string> velocities;  // velocities[i] is the velocity of coordinates[i]
    std::vector<std::string> timeNames;   // the names of the time an energy may use
    const Parser* kinetic = nullptr;      // required
    const Parser* potential = nullptr;    // each of the rest may be null
    const Parser* dissipation = nullptr;
    std::vector<const Parser*> forces;    // per coordinate; empty or as many as coordinates
};

struct LagrangianEquations {
    // The right-hand side of the i-th velocity's equation.
    std::vector<std::unique_ptr<FunctionInterpreter>> rhs;
    // d2L/dw_i dw_j by (i, j), those that do not simplify to the constant 0. Symmetric:
    // (j, i) holds a copy of the tree of (i, j).
    std::map<std::pair<int, int>, std::unique_ptr<FunctionInterpreter>> mass;
};

// Raises the expression engine's ParseErrorMsg (error 10 for a node without a
// derivative, see FindUndifferentiable; a domain error of a constant part).
LagrangianEquations DeriveLagrangeEquations(const LagrangianSystem& system);

// The first node of `tree`, in a walk from the top, that the engine cannot differentiate
// (ABS, RAND, CEIL, FLOOR, !, ~, %, a comparison, a logical or bitwise operator), or null.
const Parser* FindUndifferentiable(const Parser& tree);

// How the user writes the function or operator of a node: "abs", "rand", "%", "<=" ...
std::string WrittenName(const Parser& node);

} // namespace kinovo
