#pragma once
// Helpers shared by the simulation tests: a small concrete simulation.

#include "simulation/Simulation.h"
#include "common/LogCapture.h"

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace kinovo::test {

// A simulation given its names directly. Initial states are 1, 2, 3, … and initial
// parameters 10, 20, …; Insig writes u[i] = t + x[0] + p[0] + d (or t + p[0] + d without
// states), Anim writes a[i] = u[0] * (i + 1).
class NamedSimulation : public SSimulation {
public:
    NamedSimulation(std::vector<std::string> params, std::vector<std::string> states,
                    std::vector<std::string> insigs = {}, std::vector<std::string> anims = {})
    {
        paramNames = std::move(params);
        stateNames = std::move(states);
        insigNames = std::move(insigs);
        animNames = std::move(anims);
    }

    void InitialStates(double* x) override
    {
        for (int i = 0; i < StateCount(); ++i)
            x[i] = i + 1.0;
    }
    void InitialParams(double* p) override
    {
        for (std::size_t i = 0; i < paramNames.size(); ++i)
            p[i] = 10.0 * static_cast<double>(i + 1);
    }
    void Insig(double t, const double* x, const double* p, int d, double* u) override
    {
        const double x0 = StateCount() > 0 ? x[0] : 0.0;
        const double p0 = paramNames.empty() ? 0.0 : p[0];
        for (std::size_t i = 0; i < insigNames.size(); ++i)
            u[i] = t + x0 + p0 + d;
        ++insigCalls;
    }
    void Anim(double, const double*, const double*, const double* u, int, double* a) override
    {
        for (std::size_t i = 0; i < animNames.size(); ++i)
            a[i] = (insigNames.empty() ? 0.0 : u[0]) * static_cast<double>(i + 1);
        ++animCalls;
        animAfterInsig = insigCalls > 0;
    }

    int insigCalls = 0;
    int animCalls = 0;
    bool animAfterInsig = false;
};

} // namespace kinovo::test
