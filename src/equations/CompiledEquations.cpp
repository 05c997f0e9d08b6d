/*
 * Opens a shared object, looks up its symbols and hands it out only after its version and equation
 * counts match what the caller expects. The returned object owns the library handle, and the
 * destructor closes it.
 */
#include "equations/CompiledEquations.h"

#include <dlfcn.h>

namespace kinovo {

std::shared_ptr<const CompiledEquations> CompiledEquations::Load(const std::string& path,
                                                                 const CompiledShape& expected, std::string& error)
{
    // RTLD_NOW makes an unresolved function fail here rather than during an evaluation; RTLD_LOCAL
    // keeps the equal symbol names of several loaded objects apart.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : "the object cannot be opened";
        return nullptr;
    }
    std::shared_ptr<CompiledEquations> loaded(new CompiledEquations);
    // Stored before the checks, so each early return below closes the library through the
    // destructor.
    loaded->handle = handle;

    const auto* abi = static_cast<const int*>(::dlsym(handle, kCompiledAbiSymbol));
    const auto* shape = static_cast<const int*>(::dlsym(handle, kCompiledShapeSymbol));
    auto entry = [handle](const char* name) { return reinterpret_cast<CompiledEntry>(::dlsym(handle, name)); };
    loaded->insig = entry(kCompiledInsigSymbol);
    loaded->anim = entry(kCompiledAnimSymbol);
    loaded->rhs = entry(kCompiledRhsSymbol);
    loaded->mass = entry(kCompiledMassSymbol);
    if (abi == nullptr || shape == nullptr || !loaded->insig || !loaded->anim || !loaded->rhs || !loaded->mass) {
        error = "the object has not the entry points of compiled equations";
        return nullptr;
    }
    if (*abi != kCompiledEquationsAbi) {
        error = "the object was made for another version of Kinovo";
        return nullptr;
    }
    const CompiledShape found{shape[0], shape[1], shape[2], shape[3], shape[4]};
    if (!(found == expected)) {
        error = "the object evaluates other equations";
        return nullptr;
    }
    return loaded;
}

CompiledEquations::~CompiledEquations()
{
    // The entry pointers are invalid after this, so callers must hold the shared pointer while
    // they use them.
    if (handle != nullptr)
        ::dlclose(handle);
}

} // namespace kinovo
