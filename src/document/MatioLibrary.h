#pragma once
// The matio library, opened at its first use rather than at program start: it pulls in
// HDF5 and, through it, dozens of further libraries that every start of the batch runner
// would otherwise pay for. A library that is missing or lacks a function is reported with
// its name, once, and every MAT-file operation then fails with that text.

#include <matio.h>

#include <string>

namespace kinovo {

class MatioLibrary {
public:
    // Opens `library` (a file name for the dynamic loader, or a path) and resolves the
    // functions the MAT file needs.
    explicit MatioLibrary(const std::string& library);
    ~MatioLibrary();
    MatioLibrary(const MatioLibrary&) = delete;
    MatioLibrary& operator=(const MatioLibrary&) = delete;

    // The library this program was built against, opened on the first call.
    static const MatioLibrary& Default();

    bool Loaded() const { return error.empty(); }
    // Why the library cannot be used; empty when it can.
    const std::string& Error() const { return error; }

    decltype(&Mat_CreateVer) createVer = nullptr;
    decltype(&Mat_Open) open = nullptr;
    decltype(&Mat_Close) close = nullptr;
    decltype(&Mat_VarCreate) varCreate = nullptr;
    decltype(&Mat_VarWrite) varWrite = nullptr;
    decltype(&Mat_VarRead) varRead = nullptr;
    decltype(&Mat_VarFree) varFree = nullptr;
    decltype(&Mat_VarSetCell) varSetCell = nullptr;
    decltype(&Mat_VarGetCell) varGetCell = nullptr;

private:
    void* handle = nullptr;
    std::string error;
};

} // namespace kinovo
