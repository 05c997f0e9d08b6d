// A copy of a loaded equation file evaluates exactly like its original and shares
// nothing with it: changing, evaluating or destroying the original leaves the copy as it
// was, and the two evaluate side by side on two threads (run under ThreadSanitizer this
// also shows that copying and evaluating never touch the same memory).

#include "equations/SimulationDyn.h"

#include "TempFile.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Variables with more names than the interpreter searches in order, for the table's index.
std::string ManyParameters()
{
    std::string text = "parameters ";
    std::string sum;
    for (int i = 0; i < 40; ++i) {
        text += (i ? ", p" : "p") + std::to_string(i) + " = " + std::to_string(i + 1);
        sum += (i ? " + p" : "p") + std::to_string(i) + "*x";
    }
    return text + ";\nstates x = 0.5;\node { rhs[x] = " + sum + "; }\nanims { s = " + sum + " - x; }\n";
}

struct CopyCase {
    const char* name;
    std::string model;
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

const std::vector<CopyCase>& Cases()
{
    static const std::vector<CopyCase> cases = {
        {"InsignalsAndAnims",
         "time t;\nparameters k = 2, c = 0.5;\nstates x = 1, v = -0.25;\n"
         "insignals { u = k*sin(t) - c*v; w = u*u + x; }\n"
         "ode { rhs[x] = v; rhs[v] = -k*x + u - w/10; }\n"
         "anims { a = x + u; b = a*w - cos(v); c2 = b > a; }\n"},
        {"MassMatrix",
         "parameters l = 1.5, g = 9.81;\nstates phi = 0.3, omega;\n"
         "insignals { torque = 0.1*phi; }\n"
         "ode { rhs[phi] = omega; rhs[omega] = -g*sin(phi) + torque; mass[phi][phi] = 1;"
         " mass[omega][omega] = l; mass[omega][phi] = 0.2*omega; }\n"
         "anims { px = l*sin(phi); py = -l*cos(phi); }\n"},
        // Simplification removes y from the tree while y stays first in the table: a copy
        // must keep the numbering that the bindings were made for.
        {"VariableSimplifiedAway",
         "parameters k = 3;\nstates y = 2, z = 5;\n"
         "ode { rhs[y] = 0*y + z; rhs[z] = y^0*k - z; }\nanims { a = y*0 + k*z; }\n"},
        {"ManyVariables", ManyParameters()},
    };
    return cases;
}

// Everything a simulation's callbacks give at one point.
struct Outputs {
    std::vector<double> insig, anim, dx;
    bool operator==(const Outputs&) const = default;
};

Outputs Evaluate(SSimulationDyn& sim, double t, const std::vector<double>& x, const std::vector<double>& p)
{
    Outputs out{std::vector<double>(sim.insigNames.size()), std::vector<double>(sim.animNames.size()),
                std::vector<double>(x.size())};
    sim.Insig(t, x.data(), p.data(), 0, out.insig.data());
    sim.Anim(t, x.data(), p.data(), out.insig.data(), 0, out.anim.data());
    sim.Ode(t, x.data(), p.data(), out.insig.data(), 0, out.dx.data());
    return out;
}

// Input point `i`: every state and parameter moved away from the initial values.
struct Point {
    double t;
    std::vector<double> x, p;
};

Point PointFor(const SSimulationDyn& sim, int i)
{
    Point point{0.1 * i, std::vector<double>(sim.state.begin() + 1, sim.state.end()), sim.params};
    for (std::size_t k = 0; k < point.x.size(); ++k)
        point.x[k] += 0.37 * i - 0.11 * static_cast<double>(k);
    for (std::size_t k = 0; k < point.p.size(); ++k)
        point.p[k] *= 1.0 + 0.05 * ((i + static_cast<int>(k)) % 7);
    return point;
}

std::vector<Outputs> EvaluateAll(SSimulationDyn& sim, const std::vector<Point>& points)
{
    std::vector<Outputs> all;
    for (const Point& point : points)
        all.push_back(Evaluate(sim, point.t, point.x, point.p));
    return all;
}

class SimulationDynCopy : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override
    {
        file = std::make_unique<TempFile>(std::string(GetParam().name) + ".dyn", GetParam().model);
        original = std::make_unique<SSimulationDyn>();
        ASSERT_TRUE(original->Load(file->Path()));
        for (int i = 0; i < 25; ++i)
            points.push_back(PointFor(*original, i));
    }

    std::unique_ptr<TempFile> file;
    std::unique_ptr<SSimulationDyn> original;
    std::vector<Point> points;
};

TEST_P(SimulationDynCopy, EvaluatesExactlyLikeTheOriginal)
{
    const std::unique_ptr<SSimulationDyn> copy = original->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->stateNames, original->stateNames);
    EXPECT_EQ(copy->paramNames, original->paramNames);
    EXPECT_EQ(copy->insigNames, original->insigNames);
    EXPECT_EQ(copy->animNames, original->animNames);
    EXPECT_EQ(copy->state, original->state);
    EXPECT_EQ(copy->params, original->params);
    EXPECT_EQ(EvaluateAll(*copy, points), EvaluateAll(*original, points));
}

TEST_P(SimulationDynCopy, IsLoadedAfreshAndOutlivesTheOriginal)
{
    const std::vector<Outputs> expected = EvaluateAll(*original, points);
    const std::vector<double> initialState = original->state;
    const std::vector<double> initialParams = original->params;
    // What a session does to the original before it is copied: edit its values and
    // store a run.
    for (double& value : original->params)
        value = -7;
    original->state.assign(original->state.size(), 42);
    original->CurrentDataSet()->AppendRow(original->state.data(), 0);
    original->dataSets.push_back(std::make_unique<SDataSet>(static_cast<int>(original->params.size()),
                                                            static_cast<int>(original->state.size())));

    std::unique_ptr<SSimulationDyn> copy = original->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->state, initialState);
    EXPECT_EQ(copy->params, initialParams);
    ASSERT_EQ(copy->dataSets.size(), 1u);
    EXPECT_TRUE(copy->CurrentDataSet()->rows.empty());

    // The original evaluates elsewhere (its interpreters get other values), then goes.
    EvaluateAll(*original, {PointFor(*original, 99), PointFor(*original, -50)});
    original.reset();
    EXPECT_EQ(EvaluateAll(*copy, points), expected);

    // A copy of the copy is as good.
    const std::unique_ptr<SSimulationDyn> second = copy->Copy();
    copy.reset();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(EvaluateAll(*second, points), expected);
}

// The fault a shared interpreter would be: the two threads would write each other's
// variable values and get each other's results.
TEST_P(SimulationDynCopy, CopyAndOriginalEvaluateSideBySide)
{
    const std::unique_ptr<SSimulationDyn> copy = original->Copy();
    ASSERT_NE(copy, nullptr);
    const std::vector<Outputs> expected = EvaluateAll(*original, points);
    std::vector<Point> reversed(points.rbegin(), points.rend());
    const std::vector<Outputs> expectedReversed(expected.rbegin(), expected.rend());

    constexpr int kRounds = 200;
    int copyMismatches = 0;
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round)
            if (EvaluateAll(*copy, reversed) != expectedReversed)
                ++copyMismatches;
    });
    int originalMismatches = 0;
    for (int round = 0; round < kRounds; ++round)
        if (EvaluateAll(*original, points) != expected)
            ++originalMismatches;
    other.join();
    EXPECT_EQ(originalMismatches, 0);
    EXPECT_EQ(copyMismatches, 0);
}

// A sweep copies the checked simulation on every job's thread at once.
TEST_P(SimulationDynCopy, CopiesAreMadeOnManyThreadsWhileTheOriginalEvaluates)
{
    const std::vector<Outputs> expected = EvaluateAll(*original, points);
    constexpr int kThreads = 4;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int j = 0; j < kThreads; ++j) {
        threads.emplace_back([&, j] {
            for (int round = 0; round < 20; ++round) {
                const std::unique_ptr<SSimulationDyn> copy = original->Copy();
                if (!copy || EvaluateAll(*copy, points) != expected)
                    ++mismatches[static_cast<std::size_t>(j)];
            }
        });
    }
    int originalMismatches = 0;
    for (int round = 0; round < 50; ++round)
        if (EvaluateAll(*original, points) != expected)
            ++originalMismatches;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(originalMismatches, 0);
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

INSTANTIATE_TEST_SUITE_P(Models, SimulationDynCopy, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(SimulationDynCopyOnce, AnUnloadedSimulationHasNoCopy)
{
    SSimulationDyn never;
    EXPECT_EQ(never.Copy(), nullptr);

    TempFile file("unloaded.dyn", "states x = 1;\node { rhs[x] = -x; }\n");
    SSimulationDyn unloaded;
    ASSERT_TRUE(unloaded.Load(file.Path()));
    unloaded.Unload();
    EXPECT_EQ(unloaded.Copy(), nullptr);
}

// A failing expression is reported once per loaded simulation: the copy of an original
// that already reported reports its own first failure too, with the file's name.
TEST(SimulationDynCopyOnce, ReportsItsOwnFirstEvaluationError)
{
    TempFile file("domain.dyn", "states x = 1;\node { rhs[x] = sqrt(x); }\n");
    SSimulationDyn original;
    ASSERT_TRUE(original.Load(file.Path()));
    const double p[1] = {0};
    const double bad[] = {-4};
    double dx[1] = {1};
    {
        kinovo::test::LogCapture log;
        original.Ode(0, bad, p, nullptr, 0, dx);
        original.Ode(0, bad, p, nullptr, 0, dx);
        const std::size_t first = log.Text().find("rhs[x] = sqrt(x)");
        ASSERT_NE(first, std::string::npos) << log.Text();
        EXPECT_EQ(first, log.Text().rfind("rhs[x] = sqrt(x)")) << log.Text();
    }
    const std::unique_ptr<SSimulationDyn> copy = original.Copy();
    ASSERT_NE(copy, nullptr);
    kinovo::test::LogCapture log;
    dx[0] = 1;
    copy->Ode(0, bad, p, nullptr, 0, dx);
    EXPECT_TRUE(std::isnan(dx[0]));
    EXPECT_NE(log.Text().find(file.Path() + ": rhs[x] = sqrt(x)"), std::string::npos) << log.Text();
}

} // namespace
