#pragma once
// What outlives a simulation's controller: the output of the last run (the times and
// states that Save MAT file writes). Reloading a simulation or opening another project
// makes a new controller; the last run's output stays until a new run replaces it.
//
// The program keeps one for the whole process (Process()); a document may be given its
// own, as tests do to stay independent of each other.

#include <cstddef>
#include <vector>

class SOdeController;

namespace kinovo {

class RunMemory {
public:
    static RunMemory& Process();

    // Takes the last run of `controller` when it made one (a controller that never ran
    // leaves the previous run in place).
    void TakeLastRun(const SOdeController& controller);

    // The last run's times, its states row by row, and the states per row; as of
    // `controller` when it ran, else as kept.
    struct LastRun {
        std::vector<double> times;
        std::vector<double> states;
        std::size_t stateCount = 0;
    };
    LastRun LastRunOf(const SOdeController& controller) const;

private:
    LastRun lastRun;
};

} // namespace kinovo
