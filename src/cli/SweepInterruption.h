#pragma once
// A sweep that is interrupted (Ctrl+C, a batch system's SIGTERM, a closed terminal) keeps
// what it has computed: while a SweepInterruption lives, the first SIGINT, SIGTERM or
// SIGHUP only asks the sweep to end, which then stops its runs and worker processes and
// writes the summary of the runs that are in. A second such signal ends the process as
// it would have without the sweep.

namespace kinovo::cli {

class SweepInterruption {
public:
    SweepInterruption();
    ~SweepInterruption();
    SweepInterruption(const SweepInterruption&) = delete;
    SweepInterruption& operator=(const SweepInterruption&) = delete;
};

// Whether an interruption has been asked for, and by which signal (0: none).
bool SweepInterrupted();
int SweepInterruptionSignal();

} // namespace kinovo::cli
