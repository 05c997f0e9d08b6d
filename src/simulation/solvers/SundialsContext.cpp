/*
 * Creates the SUNDIALS context in the constructor, which throws on failure, and frees it in the
 * destructor.
 */
#include "simulation/solvers/SundialsContext.h"

#include <stdexcept>

namespace kinovo {

SundialsContext::SundialsContext()
{
    if (SUNContext_Create(nullptr, &context) != 0 || context == nullptr) {
        throw std::runtime_error("Unable to create the SUNDIALS context");
    }
}

SundialsContext::~SundialsContext()
{
    SUNContext_Free(&context);
}

} // namespace kinovo
