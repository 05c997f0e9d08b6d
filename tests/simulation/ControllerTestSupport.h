#pragma once
// Helpers of the controller tests: a simulation made of lambdas, an observer that records
// the reports, a started controller with its target, and the bouncing ball with its
// closed-form bounce times.

#include "simulation/OdeController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kinovo::test {

using namespace std::chrono_literals;

// A simulation whose callbacks are lambdas, set before the controller is made.
class FunctionSimulation : public SSimulation {
public:
    using OdeFn = std::function<void(double, const double*, const double*, const double*, int, double*)>;
    using InsigFn = std::function<void(double, const double*, const double*, int, double*)>;
    using EventFn =
        std::function<void(double, const double*, const double*, const double*, int, double*, double*)>;
    using TransFn =
        std::function<void(double, const double*, const double*, const double*, int, int, double*)>;

    FunctionSimulation(std::vector<std::string> states, std::vector<std::string> parameters = {},
                       std::vector<std::string> inputs = {}, int events = 0)
        : events(events)
    {
        stateNames = std::move(states);
        paramNames = std::move(parameters);
        insigNames = std::move(inputs);
        SSimulation::Load("");
    }

    void Ode(double t, const double* x, const double* p, const double* u, int d, double* dxdt) override
    {
        ode(t, x, p, u, d, dxdt);
    }
    void Insig(double t, const double* x, const double* p, int d, double* u) override
    {
        if (insig) {
            insig(t, x, p, d, u);
        }
    }
    void Event(double t, const double* x, const double* p, const double* u, int d, double* value,
               double* direction) override
    {
        event(t, x, p, u, d, value, direction);
    }
    void Trans(double t, const double* x, const double* p, const double* u, int d, int e,
               double* newX) override
    {
        trans(t, x, p, u, d, e, newX);
    }
    int EventCount() override { return events; }
    int NextMode(int e, int d) override { return nextMode ? nextMode(e, d) : 0; }

    OdeFn ode = [](double, const double*, const double*, const double*, int, double* dxdt) {
        dxdt[0] = 0.0;
    };
    InsigFn insig;
    EventFn event;
    TransFn trans;
    std::function<int(int, int)> nextMode;
    int events;
};

class RecordingObserver : public SOdeObserver {
public:
    void OdeNotify(SOdeMessage message, int rowCount) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back(message);
            rowCounts.push_back(rowCount);
        }
        changed.notify_all();
    }

    // The row count that came with each message.
    std::vector<int> RowCounts() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rowCounts;
    }

    // Waits (generously; a hang fails the test instead of blocking it) until `message`
    // has arrived `count` times.
    bool WaitFor(SOdeMessage message, long count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return CountLocked(message) >= count; });
    }

    long Count(SOdeMessage message) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return CountLocked(message);
    }

    std::vector<SOdeMessage> Messages() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

private:
    long CountLocked(SOdeMessage message) const
    {
        return std::count(messages.begin(), messages.end(), message);
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<SOdeMessage> messages;
    std::vector<int> rowCounts;
};

enum class RunsOn { Worker, CallingThread };

// A simulation, its controller with a started worker (or running on the calling thread)
// and an observer, and the current DataSet as the target.
class Bench {
public:
    explicit Bench(std::shared_ptr<SSimulation> model, RunsOn runsOn = RunsOn::Worker)
        : simulation(std::move(model)), controller(std::make_unique<SOdeController>(simulation))
    {
        controller->SetNotifyWindow(&observer);
        EXPECT_TRUE(runsOn == RunsOn::Worker ? controller->StartThread() : controller->RunOnCallingThread());
        target = simulation->CurrentDataSet();
    }

    // Resets the target to row 0 = (tStart, x0) and gives the controller the run settings.
    void Prepare(double tStart, double dt, double tEnd, std::vector<double> x0, int discState = 0)
    {
        std::vector<double> state = {tStart};
        state.insert(state.end(), x0.begin(), x0.end());
        target->Reset(dt, {}, state, discState);
        controller->SetTimes(tStart, dt, tEnd);
        controller->SetTarget(target);
        controller->SetInitialState(x0);
        controller->SetDiscState(discState);
    }

    // Runs and waits for the run's RunFinished.
    bool RunToEnd()
    {
        const long before = observer.Count(SOdeMessage::RunFinished);
        if (!controller->Run()) {
            return false;
        }
        return observer.WaitFor(SOdeMessage::RunFinished, before + 1) &&
               controller->State() == SOdeState::Idle;
    }

    std::shared_ptr<SSimulation> simulation;
    RecordingObserver observer;
    std::unique_ptr<SOdeController> controller;
    SDataSet* target = nullptr;
};

inline std::shared_ptr<FunctionSimulation> Decay()
{
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "x"});
    model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
        dxdt[0] = -x[0];
    };
    return model;
}

// A ball dropped from height 1 with restitution e; Trans records every bounce time.
struct Ball {
    static constexpr double g = 9.81;

    explicit Ball(double restitution) : model(std::make_shared<FunctionSimulation>(
                                            std::vector<std::string>{"t", "h", "v"},
                                            std::vector<std::string>{}, std::vector<std::string>{}, 1))
    {
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            dxdt[0] = x[1];
            dxdt[1] = -g;
        };
        model->event = [](double, const double* x, const double*, const double*, int, double* value,
                          double* direction) {
            value[0] = x[0];
            direction[0] = -1.0;
        };
        model->trans = [this, restitution](double t, const double* x, const double*, const double*, int,
                                           int, double* newX) {
            bounces.push_back(t);
            newX[0] = 0.0;
            // Upwards whatever the sign of the located speed: at a bounce far below the
            // tolerances a multistep method's interpolant may give a speed just above zero.
            newX[1] = restitution * std::fabs(x[1]);
        };
        model->nextMode = [](int event, int d) { return event == 1 ? d : 0; };
    }

    // Bounce times from the closed form, up to `end`.
    static std::vector<double> ClosedForm(double restitution, double end)
    {
        std::vector<double> times;
        double t = std::sqrt(2.0 / g);
        double v = std::sqrt(2.0 * g);
        while (t < end) {
            times.push_back(t);
            v *= restitution;
            t += 2.0 * v / g;
        }
        return times;
    }

    std::shared_ptr<FunctionSimulation> model;
    std::vector<double> bounces;
};

} // namespace kinovo::test
