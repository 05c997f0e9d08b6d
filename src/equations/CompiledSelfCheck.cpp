/*
 * Evaluates the same equations by the interpreter and by the native code and compares the results
 * bit for bit. MatchesInterpreter takes its inputs from Samples, runs Interpreted and Compiled on
 * each one and stops at the first difference. Both fill an Outcome with the group values and the
 * list of failures, and both number the equations consecutively through insignals, anims,
 * right-hand sides and mass entries. That shared numbering is what makes the failure lists
 * comparable.
 */
#include "equations/CompiledSelfCheck.h"

#include <cstring>
#include <utility>
#include <vector>

namespace kinovo {

namespace {

using Failures = std::vector<std::pair<int, int>>; // equation number, error type

// The values of one sample, as one path of evaluation gives them.
struct Outcome {
    std::vector<double> u, a, dx, mass;
    Failures failures;
};

struct Sample {
    double t;
    std::vector<double> x;
    std::vector<double> p;
};

// The initial values, then the same moved by different amounts (signs included), so that
// branches and domain checks meet other values too.
std::vector<Sample> Samples(const SSimParser& parser)
{
    std::vector<double> x(static_cast<std::size_t>(parser.StateCount()));
    std::vector<double> p(parser.DeclaredParams().size());
    parser.InitialStates(x.data());
    parser.InitialParams(p.data());
    std::vector<Sample> samples{{0.0, x, p}};
    const double moves[] = {0.125, -0.7, 2.5};
    for (std::size_t k = 0; k < std::size(moves); ++k) {
        Sample sample{moves[k] * 3.0, x, p};
        // Adding a multiple of i + 1 moves states that start at 0 and separates states that start
        // equal. With a move of 0.125, a first state of 2 becomes 2 * 1.125 + 0.125 = 2.375.
        for (std::size_t i = 0; i < sample.x.size(); ++i)
            sample.x[i] = x[i] * (1.0 + moves[k]) + moves[k] * static_cast<double>(i + 1);
        // Parameters move by an eighth of the amount: with a move of 2.5, a parameter of 8 becomes
        // 8 * 1.3125 = 10.5.
        for (double& value : sample.p)
            value *= 1.0 + moves[k] / 8.0;
        samples.push_back(std::move(sample));
    }
    return samples;
}

Outcome Interpreted(const SSimParser::OrderedEquations& order, const Sample& sample, int n, std::size_t insignals,
                    std::size_t anims)
{
    Outcome outcome{std::vector<double>(insignals), std::vector<double>(anims), std::vector<double>(n),
                    std::vector<double>(static_cast<std::size_t>(n) * n), {}};
    // Runs on across the groups: after two insignals and one anim, the first right-hand side has
    // number 3.
    int number = 0;
    auto run = [&](const std::vector<std::pair<int, const Equation*>>& group, double* out, const double* a,
                   SSimParser::OnFailure onFailure) {
        // The order must follow SymbolKind, because EvaluateBound indexes this array by a
        // binding's kind.
        const double* const sources[] = {&sample.t, sample.x.data(), sample.p.data(), outcome.u.data(), a};
        for (const auto& [position, equation] : group) {
            int error = -1;
            // The position selects the output slot and may differ from the equation's number,
            // which counts the order of evaluation.
            out[position] = EvaluateBound(*equation, sources, error);
            if (error >= 0) {
                // Replaces the 0 that EvaluateBound returns on an error with the group's own
                // failure value, which the native code also writes.
                out[position] = SSimParser::FailedValue(onFailure);
                outcome.failures.emplace_back(number, error);
            }
            ++number;
        }
    };
    // The insignals come first because the later groups read them. They are read from the same
    // array they are written to, so one insignal can use those evaluated before it.
    run(order.insignals, outcome.u.data(), nullptr, SSimParser::kInsignalFailure);
    // Only the anims get an anim source; an equation of another group bound to an anim would read
    // through a null pointer.
    run(order.anims, outcome.a.data(), outcome.a.data(), SSimParser::kAnimFailure);
    run(order.rhs, outcome.dx.data(), nullptr, SSimParser::kOdeFailure);
    run(order.mass, outcome.mass.data(), nullptr, SSimParser::kOdeFailure);
    return outcome;
}

// The errors the native code recorded in its last call, in the order of their numbers.
void TakeFailures(kinovo_equation_env& environment, std::size_t equations, Failures& failures)
{
    TakeRecordedErrors(environment, equations,
                       [&failures](int number, int errorType) { failures.emplace_back(number, errorType); });
}

Outcome Compiled(const CompiledEquations& native, const kinovo_helpers& helpers, const Sample& sample, int n,
                 std::size_t insignals, std::size_t anims, std::size_t equations)
{
    // The vectors start at zero, as in Interpreted, so matrix entries without an equation compare
    // equal.
    Outcome outcome{std::vector<double>(insignals), std::vector<double>(anims), std::vector<double>(n),
                    std::vector<double>(static_cast<std::size_t>(n) * n), {}};
    // An entry of -1 means no error; TakeRecordedErrors takes values from 0 up as error types and
    // puts -1 back.
    std::vector<int> errors(equations, -1);
    kinovo_equation_env environment{&helpers, errors.data(), 0, 0};
    const double* x = sample.x.data();
    const double* p = sample.p.data();
    native.insig(&environment, sample.t, x, p, outcome.u.data(), outcome.u.data());
    // Emptying the record after each group adds the failures in the same order in which
    // Interpreted lists them.
    TakeFailures(environment, equations, outcome.failures);
    native.anim(&environment, sample.t, x, p, outcome.u.data(), outcome.a.data());
    TakeFailures(environment, equations, outcome.failures);
    native.rhs(&environment, sample.t, x, p, outcome.u.data(), outcome.dx.data());
    TakeFailures(environment, equations, outcome.failures);
    native.mass(&environment, sample.t, x, p, outcome.u.data(), outcome.mass.data());
    TakeFailures(environment, equations, outcome.failures);
    return outcome;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // Comparing bytes lets a NaN equal a NaN of the same bits and tells -0.0 from 0.0, which ==
    // would not do. Empty vectors skip memcmp, as their data pointer may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

bool MatchesInterpreter(const SSimParser& parser, const CompiledEquations& native, const kinovo_helpers& helpers,
                        std::string& difference)
{
    const SSimParser::OrderedEquations order = parser.EvaluationOrder();
    const int n = parser.StateCount();
    const std::size_t insignals = order.insignals.size();
    const std::size_t anims = order.anims.size();
    int index = 0;
    for (const Sample& sample : Samples(parser)) {
        const Outcome expected = Interpreted(order, sample, n, insignals, anims);
        // The error record needs room for all groups together, since the numbers do not restart.
        const Outcome found = Compiled(native, helpers, sample, n, insignals, anims,
                                       insignals + anims + order.rhs.size() + order.mass.size());
        // When several parts differ, the first in this order is the one named.
        const std::pair<const char*, bool> checks[] = {
            {"insignals", SameBits(expected.u, found.u)},
            {"anims", SameBits(expected.a, found.a)},
            {"right-hand sides", SameBits(expected.dx, found.dx)},
            {"mass matrix", SameBits(expected.mass, found.mass)},
            {"expression errors", expected.failures == found.failures},
        };
        for (const auto& [what, same] : checks) {
            if (!same) {
                difference = std::string(what) + " at sample " + std::to_string(index);
                return false;
            }
        }
        ++index;
    }
    return true;
}

} // namespace kinovo
