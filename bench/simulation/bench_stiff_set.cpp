// Every solver on a set of standard test problems at AbsTol = RelTol = 1e-3, 1e-6 and 1e-9
// (ROBER also 1e-12), at the default minimum step (1e-8), through the grid driver the
// controller uses.
//
//   ROBER to 1e11 (output step 1e9) and E5 to 1e13 (output step 1e11): the published end
//   values of the Test Set for IVP Solvers (the tests' data); E5 both in units of 1e-22
//   and in its own units with AbsTol 1e-30 (RelTol as listed).
//   ROBER to 1e5 (output step 1e3), HIRES to 321.8122 and OREGO to 360 (the test set's
//   equations), a Brusselator of 60 states (u, v on 30 interior points, alpha = 1/50) to 10
//   and Lorenz (sigma 10, rho 28, beta 8/3 from (1, 1, 1)) to 10, each on 100 output steps:
//   their references are our own solutions at a very tight tolerance (ode15s at 1e-12 for
//   the first four, ode45 at 1e-13 for Lorenz), not published values.
//   Kepler with eccentricity 0.9 to t = 20: the exact solution from Kepler's equation.
//
// Counters: end (1 when the run reached its end time, 0 when the guard or the solver ended
// it), steps, rhs, jac, and error: for ROBER the largest relative error of a state at the
// end, for E5 that of (y2 + y3) / 2, otherwise the largest error over the output points of
// a state divided by that state's largest magnitude.
//
//   build/release/bench/simulation/bench_stiff_set --benchmark_counters_tabular=true

#include "simulation/solvers/GridIntegrator.h"
#include "simulation/solvers/OutputGrid.h"
#include "simulation/solvers/SolverFactory.h"
#include "simulation/solvers/SundialsContext.h"

#include "simulation/StiffReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kinovo;

using Rhs = std::function<void(double t, const double* y, double* dy)>;

class FunctionSystem : public OdeSystem {
public:
    FunctionSystem(int n, Rhs rhs) : n(n), rhs(std::move(rhs)) {}
    int Dimension() const override { return n; }
    int EventFunctionCount() const override { return 0; }
    bool Derivatives(double t, const double* y, double* dy) override
    {
        rhs(t, y, dy);
        return true;
    }
    bool Events(double, const double*, double*, double*) override { return true; }

private:
    int n;
    Rhs rhs;
};

struct Problem {
    Problem(std::string name, int n, Rhs rhs, std::vector<double> y0, double dt, double end, double absTol = 0.0)
        : name(std::move(name)), n(n), rhs(std::move(rhs)), y0(std::move(y0)), dt(dt), end(end), absTol(absTol)
    {
    }

    std::string name;
    int n;
    Rhs rhs;
    std::vector<double> y0;
    double dt;
    double end;
    double absTol;  // 0: AbsTol = RelTol
    // The error of a run's output rows (row-major, n values each); empty when the
    // reference is the problem's own tight solution.
    std::function<double(const std::vector<double>& T, const std::vector<double>& Y)> error;
    int referenceKind = 3;
    double referenceTolerance = 1e-12;
    // The explicit solvers and Adams would need billions of steps on ROBER and E5.
    std::vector<int> kinds = {0, 1, 2, 3, 4};
    std::vector<double> tolerances = {1e-3, 1e-6, 1e-9};
};

SolverCall Integrate(const Problem& problem, int kind, double absTol, double relTol)
{
    static SundialsContext context;
    FunctionSystem system(problem.n, problem.rhs);
    auto solver = CreateOdeSolver(kind, context.Get());
    GridSettings settings;
    settings.solver = {absTol, relTol, problem.dt};
    return IntegrateOnGrid(*solver, system, OutputGrid(0.0, problem.dt, problem.end), problem.y0, settings, {});
}

// The largest error over the rows of each state, divided by the state's largest magnitude.
double ScaledRowError(const std::vector<double>& Y, const std::vector<double>& reference, int n)
{
    std::vector<double> largest(static_cast<std::size_t>(n), 0.0), worst(static_cast<std::size_t>(n), 0.0);
    const std::size_t count = std::min(Y.size(), reference.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = i % static_cast<std::size_t>(n);
        largest[j] = std::max(largest[j], std::fabs(reference[i]));
        worst[j] = std::max(worst[j], std::fabs(Y[i] - reference[i]));
    }
    double error = Y.size() == reference.size() ? 0.0 : INFINITY;
    for (std::size_t j = 0; j < largest.size(); ++j) {
        error = std::max(error, largest[j] > 0.0 ? worst[j] / largest[j] : worst[j]);
    }
    return error;
}

const std::vector<double>& Reference(const Problem& problem)
{
    static std::map<std::string, std::vector<double>> cache;
    auto found = cache.find(problem.name);
    if (found == cache.end()) {
        const SolverCall call =
            Integrate(problem, problem.referenceKind, problem.referenceTolerance, problem.referenceTolerance);
        found = cache.emplace(problem.name, call.Y).first;
    }
    return found->second;
}

Problem Rober()
{
    Problem problem{"ROBER", 3, [](double, const double* y, double* dy) { test::RoberDerivatives(y, dy); },
                    std::vector<double>(std::begin(test::kRoberStart), std::end(test::kRoberStart)),
                    test::kRoberOutputStep, test::kRoberEnd};
    problem.error = [](const std::vector<double>&, const std::vector<double>& Y) {
        return test::RoberEndError(Y.data() + Y.size() - 3);
    };
    problem.kinds = {3, 4};
    problem.tolerances.push_back(1e-12);
    return problem;
}

// ROBER over its transient only, to t = 1e5 on 100 output steps; its reference is our own
// tight solution.
Problem RoberTransient()
{
    Problem problem{"ROBER to 1e5", 3, [](double, const double* y, double* dy) { test::RoberDerivatives(y, dy); },
                    std::vector<double>(std::begin(test::kRoberStart), std::end(test::kRoberStart)), 1e3, 1e5};
    problem.kinds = {3, 4};
    return problem;
}

Problem E5(double scale, double absTol)
{
    Problem problem{scale == 1.0 ? "E5" : "E5 scaled", 4,
                    [scale](double, const double* y, double* dy) { test::E5Derivatives(y, dy, scale); },
                    {test::kE5Y1Start * scale, 0.0, 0.0, 0.0}, 1e11, test::kE5End, absTol};
    problem.error = [scale](const std::vector<double>&, const std::vector<double>& Y) {
        return test::E5EndError(Y.data() + Y.size() - 4, scale);
    };
    problem.kinds = {3, 4};
    return problem;
}

Problem Hires()
{
    const double end = 321.8122;
    return {"HIRES", 8,
            [](double, const double* y, double* dy) {
                dy[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
                dy[1] = 1.71 * y[0] - 8.75 * y[1];
                dy[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
                dy[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
                dy[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
                dy[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
                dy[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
                dy[7] = -dy[6];
            },
            {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057}, end / 100.0, end};
}

Problem Orego()
{
    return {"OREGO", 3,
            [](double, const double* y, double* dy) {
                dy[0] = 77.27 * (y[1] + y[0] * (1.0 - 8.375e-6 * y[0] - y[1]));
                dy[1] = (y[2] - (1.0 + y[0]) * y[1]) / 77.27;
                dy[2] = 0.161 * (y[0] - y[2]);
            },
            {1.0, 2.0, 3.0}, 3.6, 360.0};
}

Problem Brusselator()
{
    constexpr int points = 30;
    std::vector<double> y0(2 * points);
    for (int i = 0; i < points; ++i) {
        y0[static_cast<std::size_t>(2 * i)] = 1.0 + std::sin(2.0 * M_PI * (i + 1.0) / (points + 1.0));
        y0[static_cast<std::size_t>(2 * i + 1)] = 3.0;
    }
    return {"Brusselator", 2 * points,
            [](double, const double* y, double* dy) {
                const double c = 0.02 * (points + 1) * (points + 1);
                for (int i = 0; i < points; ++i) {
                    const double u = y[2 * i];
                    const double v = y[2 * i + 1];
                    const double uLeft = i == 0 ? 1.0 : y[2 * i - 2];
                    const double uRight = i == points - 1 ? 1.0 : y[2 * i + 2];
                    const double vLeft = i == 0 ? 3.0 : y[2 * i - 1];
                    const double vRight = i == points - 1 ? 3.0 : y[2 * i + 3];
                    dy[2 * i] = 1.0 + u * u * v - 4.0 * u + c * (uLeft - 2.0 * u + uRight);
                    dy[2 * i + 1] = 3.0 * u - u * u * v + c * (vLeft - 2.0 * v + vRight);
                }
            },
            y0, 0.1, 10.0};
}

Problem Lorenz()
{
    Problem problem{"Lorenz", 3,
                    [](double, const double* y, double* dy) {
                        dy[0] = 10.0 * (y[1] - y[0]);
                        dy[1] = y[0] * (28.0 - y[2]) - y[1];
                        dy[2] = y[0] * y[1] - 8.0 / 3.0 * y[2];
                    },
                    {1.0, 1.0, 1.0}, 0.1, 10.0};
    problem.referenceKind = 0;
    problem.referenceTolerance = 1e-13;
    return problem;
}

// Kepler's problem with e = 0.9 from the periapsis; the mean anomaly is t.
constexpr double kEccentricity = 0.9;

std::vector<double> KeplerState(double t)
{
    const double e = kEccentricity;
    double anomaly = t + e * std::sin(t);
    for (int i = 0; i < 50; ++i) {
        anomaly -= (anomaly - e * std::sin(anomaly) - t) / (1.0 - e * std::cos(anomaly));
    }
    const double rate = 1.0 / (1.0 - e * std::cos(anomaly));
    const double root = std::sqrt(1.0 - e * e);
    return {std::cos(anomaly) - e, root * std::sin(anomaly), -std::sin(anomaly) * rate,
            root * std::cos(anomaly) * rate};
}

Problem Kepler()
{
    Problem problem{"Kepler e=0.9", 4,
                    [](double, const double* y, double* dy) {
                        const double r3 = std::pow(y[0] * y[0] + y[1] * y[1], 1.5);
                        dy[0] = y[2];
                        dy[1] = y[3];
                        dy[2] = -y[0] / r3;
                        dy[3] = -y[1] / r3;
                    },
                    KeplerState(0.0), 0.2, 20.0};
    problem.error = [](const std::vector<double>& T, const std::vector<double>& Y) {
        std::vector<double> exact;
        for (double t : T) {
            const std::vector<double> state = KeplerState(t);
            exact.insert(exact.end(), state.begin(), state.end());
        }
        return ScaledRowError(Y, exact, 4);
    };
    return problem;
}

void RunProblem(benchmark::State& state, const Problem& problem, int kind, double tolerance)
{
    const double absTol = problem.absTol > 0.0 ? problem.absTol : tolerance;
    const std::vector<double>* reference = problem.error ? nullptr : &Reference(problem);
    SolverCall call;
    for (auto _ : state) {
        call = Integrate(problem, kind, absTol, tolerance);
        benchmark::DoNotOptimize(call.Y.data());
    }
    const bool reachedEnd = call.end == CallEnd::GridDone;
    state.counters["end"] = reachedEnd ? 1.0 : 0.0;
    state.counters["steps"] = static_cast<double>(call.statistics.steps);
    state.counters["rhs"] = static_cast<double>(call.statistics.rhsEvaluations);
    state.counters["jac"] = static_cast<double>(call.statistics.jacobianEvaluations);
    state.counters["error"] = !reachedEnd ? INFINITY
                              : reference ? ScaledRowError(call.Y, *reference, problem.n)
                                          : problem.error(call.T, call.Y);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<Problem> problems = {Rober(),  RoberTransient(), E5(1e22, 0.0), E5(1.0, 1e-30), Hires(), Orego(),
                                           Brusselator(), Kepler(), Lorenz()};
    for (const Problem& problem : problems) {
        for (int kind : problem.kinds) {
            for (double tolerance : problem.tolerances) {
                const std::string name = problem.name + "/" + std::string(SolverName(kind)) + "/1e" +
                                         std::to_string(std::lround(std::log10(tolerance)));
                benchmark::RegisterBenchmark(name.c_str(), [&problem, kind, tolerance](benchmark::State& state) {
                    RunProblem(state, problem, kind, tolerance);
                })->Iterations(1)->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
