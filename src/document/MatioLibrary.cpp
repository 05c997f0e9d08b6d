/*
 * Opens the matio shared library with dlopen and looks up each function the MAT file code calls.
 * The constructor does both steps and leaves any failure in the error text, so callers check
 * Loaded before they use a pointer.
 */
#include "document/MatioLibrary.h"

#include <dlfcn.h>

#ifndef KINOVO_MATIO_LIBRARY
#define KINOVO_MATIO_LIBRARY "libmatio.so"
#endif

namespace kinovo {

namespace {

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& error)
{
    // The pointer type comes from matio.h, so the cast gives the symbol the signature the callers
    // compile against.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    // Only the first missing function is named; later failures leave the text alone.
    if (function == nullptr && error.empty()) {
        error = std::string("the MAT-file library has no function ") + name;
    }
    return function != nullptr;
}

} // namespace

MatioLibrary::MatioLibrary(const std::string& library)
{
    handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot load the MAT-file library '" + library + "' (matio)" +
                (reason != nullptr ? std::string(": ") + reason : std::string());
        // Without a handle there is nothing to look up, so every pointer stays null.
        return;
    }
    Resolve(handle, "Mat_CreateVer", createVer, error);
    Resolve(handle, "Mat_Open", open, error);
    Resolve(handle, "Mat_Close", close, error);
    Resolve(handle, "Mat_VarCreate", varCreate, error);
    Resolve(handle, "Mat_VarWrite", varWrite, error);
    Resolve(handle, "Mat_VarRead", varRead, error);
    Resolve(handle, "Mat_VarFree", varFree, error);
    Resolve(handle, "Mat_VarSetCell", varSetCell, error);
    Resolve(handle, "Mat_VarGetCell", varGetCell, error);
}

MatioLibrary::~MatioLibrary()
{
    if (handle != nullptr) {
        dlclose(handle);
    }
}

const MatioLibrary& MatioLibrary::Default()
{
    static const MatioLibrary library(KINOVO_MATIO_LIBRARY);
    return library;
}

} // namespace kinovo
