/*
 * Replaces the actions of three signals with a handler that notes the first signal in an atomic
 * for the sweep to poll, and restores them on destruction. The saved actions are global, so two
 * SweepInterruption objects must not overlap: the second would save the first one's handler.
 */
#include "SweepInterruption.h"

#include <atomic>
#include <csignal>

namespace kinovo::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> received{0};
struct sigaction previousActions[kSignalCount];

void Interrupt(int signal)
{
    int none = 0;
    // Succeeds only while the value is 0, so a later signal never overwrites the first.
    if (received.compare_exchange_strong(none, signal)) {
        return;
    }
    // Asked twice: the signal takes its former course.
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal) {
            ::sigaction(signal, &previousActions[i], nullptr);
            ::raise(signal);
        }
    }
}

} // namespace

SweepInterruption::SweepInterruption()
{
    // Cleared before the handlers go in, or a signal arriving in between would be lost.
    received = 0;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction action {};
        action.sa_handler = Interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &previousActions[i]);
        // A signal the process ignores (nohup, a background job) stays ignored.
        if ((previousActions[i].sa_flags & SA_SIGINFO) == 0 && previousActions[i].sa_handler == SIG_IGN) {
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
        }
    }
}

SweepInterruption::~SweepInterruption()
{
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
}

bool SweepInterrupted()
{
    return received.load() != 0;
}

int SweepInterruptionSignal()
{
    return received.load();
}

} // namespace kinovo::cli
