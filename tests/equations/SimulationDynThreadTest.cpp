// The worker thread of a run calls Insig and Ode while the user-interface thread calls
// ComputeOutputs on the same simulation. Each side checks that it got the values of its
// own inputs; run under ThreadSanitizer this also shows that the two never overlap.

#include "equations/SimulationDyn.h"

#include "TempFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Several equations that share variables, so that an evaluation that overlaps another
// one would read the other's values.
constexpr const char* kModel =
    "parameters k = 2;\n"
    "states x = 1, y = 3;\n"
    "insignals { u = x*k + y; w = u - x; }\n"
    "ode { rhs[x] = u + w*y; rhs[y] = x - k*w; mass[x][x] = 1; mass[y][y] = k; }\n"
    "anims { a = x + u; b = a*w + y; }\n";

struct Expected {
    double u, w, dx, dy, a, b;
};

bool Near(double actual, double expected)
{
    return std::abs(actual - expected) <= 1e-12 * (1 + std::abs(expected));
}

Expected Model(double x, double y, double k)
{
    Expected e{};
    e.u = x * k + y;
    e.w = e.u - x;
    e.dx = e.u + e.w * y;
    e.dy = (x - k * e.w) / k;
    e.a = x + e.u;
    e.b = e.a * e.w + y;
    return e;
}

TEST(SimulationDynThreads, WorkerCallbacksAndComputeOutputsDoNotInterfere)
{
    TempFile file("threads.dyn", kModel);
    SSimulationDyn sim;
    ASSERT_TRUE(sim.Load(file.Path()));
    constexpr int kRounds = 3000;

    std::atomic<int> workerMismatches{0};
    std::thread worker([&] {
        const double p[] = {2};
        for (int i = 0; i < kRounds; ++i) {
            const double x[] = {0.25 * (i % 13), -1.5 + (i % 7)};
            double u[2];
            double dx[2];
            sim.Insig(0, x, p, 0, u);
            sim.Ode(0, x, p, u, 0, dx);
            const Expected e = Model(x[0], x[1], p[0]);
            if (!Near(u[0], e.u) || !Near(u[1], e.w) || !Near(dx[0], e.dx) || !Near(dx[1], e.dy))
                ++workerMismatches;
        }
    });

    int guiMismatches = 0;
    for (int i = 0; i < kRounds; ++i) {
        sim.state = {0, 10.0 + (i % 5), 20.0 - (i % 3)};
        sim.params = {3};
        sim.ComputeOutputs();
        const Expected e = Model(sim.state[1], sim.state[2], 3);
        if (!Near(sim.insig[0], e.u) || !Near(sim.insig[1], e.w) || !Near(sim.anim[0], e.a) ||
            !Near(sim.anim[1], e.b))
            ++guiMismatches;
    }
    worker.join();

    EXPECT_EQ(workerMismatches.load(), 0);
    EXPECT_EQ(guiMismatches, 0);
}

} // namespace
