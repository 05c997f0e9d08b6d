#pragma once
// Owns one SUNDIALS context. A context is not shared between threads: each worker makes
// its own and every SUNDIALS solver it runs is created in it.

#include <sundials/sundials_context.h>

namespace kinovo {

class SundialsContext {
public:
    SundialsContext();
    ~SundialsContext();
    SundialsContext(const SundialsContext&) = delete;
    SundialsContext& operator=(const SundialsContext&) = delete;

    SUNContext Get() const { return context; }

private:
    SUNContext context = nullptr;
};

} // namespace kinovo
