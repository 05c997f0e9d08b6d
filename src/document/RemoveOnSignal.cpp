/*
 * Keeps a fixed table of file paths that a signal handler unlinks before the signal takes its
 * former course. An object claims a slot in its constructor, which also installs the handlers on
 * first use, and gives it back in its destructor. Table and states are static and atomic because
 * the handler can interrupt a thread anywhere and must neither allocate nor lock.
 */
#include "document/RemoveOnSignal.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kinovo {

namespace {

constexpr int kSlots = 32;
constexpr std::size_t kPathBytes = 4096;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler reads only slots whose state is Ready, so it never sees a path being
// written or cleared.
enum SlotState : int { Free, Busy, Ready };
std::atomic<int> slotStates[kSlots];
char slotPaths[kSlots][kPathBytes];
struct sigaction previousActions[sizeof kSignals / sizeof kSignals[0]];

void RemoveRegistered(int signal)
{
    for (int i = 0; i < kSlots; ++i) {
        if (slotStates[i].load() == Ready) {
            ::unlink(slotPaths[i]);
        }
    }
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (kSignals[i] != signal) {
            continue;
        }
        const struct sigaction& previous = previousActions[i];
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
            return;
        }
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL) {
            previous.sa_handler(signal);
            return;
        }
        // The default action: end the process as the signal would have.
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);
        // The signal is blocked while its own handler runs, so the raised one is delivered after
        // this return.
        return;
    }
}

void InstallHandlerOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
            struct sigaction action {};
            action.sa_handler = RemoveRegistered;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            struct sigaction previous {};
            ::sigaction(kSignals[i], nullptr, &previous);
            // Stored before the handler goes in, since a signal arriving right after it needs the
            // former action.
            previousActions[i] = previous;
            // A signal the process ignores (nohup) stays ignored.
            if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_IGN) {
                ::sigaction(kSignals[i], &action, nullptr);
            }
        }
    });
}

} // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) : slot(-1)
{
    // The longest path taken has 4095 bytes, leaving room for the terminating null; a longer one
    // stays unregistered.
    if (path.size() >= kPathBytes) {
        return;
    }
    InstallHandlerOnce();
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        // When two threads try the same Free slot, one exchange succeeds and the other thread
        // moves on.
        if (slotStates[i].compare_exchange_strong(expected, Busy)) {
            std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
            slotStates[i].store(Ready);
            slot = i;
            return;
        }
    }
}

RemoveOnSignal::~RemoveOnSignal()
{
    // Only the slot is released; the file itself is left alone.
    if (slot >= 0) {
        slotStates[slot].store(Free);
    }
}

} // namespace kinovo
