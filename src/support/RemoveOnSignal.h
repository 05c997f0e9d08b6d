#pragma once
// Files that must not outlive the process when a signal ends it: a half-written save
// (".name.XXXXXX" beside its target) is removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// arrives, before the signal takes its former course (the handler that was installed
// before, or the default action, which ends the process). SIGKILL cannot be caught;
// saving avoids named partial files where the file system allows it (AtomicFile.cpp).
// Header-only, so that every layer (document, video) registers in the one list.

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace kinovo {

// A registered path; removed from the list again when the object goes.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    int slot;  // -1 when the list was full
};

namespace removeOnSignal {

inline constexpr int kSlots = 32;
inline constexpr std::size_t kPathBytes = 4096;
inline constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler reads only slots whose state is Ready, so it never sees a path being
// written or cleared.
enum SlotState : int { Free, Busy, Ready };
inline std::atomic<int> slotStates[kSlots];
inline char slotPaths[kSlots][kPathBytes];
inline struct sigaction previousActions[sizeof kSignals / sizeof kSignals[0]];

inline void RemoveRegistered(int signal)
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
        return;
    }
}

inline void InstallHandlerOnce()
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
            previousActions[i] = previous;
            // A signal the process ignores (nohup) stays ignored.
            if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_IGN) {
                ::sigaction(kSignals[i], &action, nullptr);
            }
        }
    });
}

} // namespace removeOnSignal

inline RemoveOnSignal::RemoveOnSignal(const std::string& path) : slot(-1)
{
    if (path.size() >= removeOnSignal::kPathBytes) {
        return;
    }
    removeOnSignal::InstallHandlerOnce();
    for (int i = 0; i < removeOnSignal::kSlots; ++i) {
        int expected = removeOnSignal::Free;
        if (removeOnSignal::slotStates[i].compare_exchange_strong(expected, removeOnSignal::Busy)) {
            std::memcpy(removeOnSignal::slotPaths[i], path.c_str(), path.size() + 1);
            removeOnSignal::slotStates[i].store(removeOnSignal::Ready);
            slot = i;
            return;
        }
    }
}

inline RemoveOnSignal::~RemoveOnSignal()
{
    if (slot >= 0) {
        removeOnSignal::slotStates[slot].store(removeOnSignal::Free);
    }
}

} // namespace kinovo
