#pragma once
// The lock that keeps an equation file's evaluations apart: the worker thread evaluates
// twice per step of the solver, the user-interface thread now and then. Uncontended it
// costs one atomic exchange and one plain store, about half of what a mutex costs, which
// is a measurable share of a step of a small compiled model. A waiter yields: the holder
// is only ever inside one evaluation, which never blocks.

#include <atomic>
#include <thread>

namespace kinovo {

class EvaluationLock {
public:
    void lock()
    {
        while (locked.exchange(true, std::memory_order_acquire)) {
            while (locked.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() { locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked{false};
};

} // namespace kinovo
