#pragma once
// Opens a shared library from a private copy, so that every load reads the file as it is
// now (the dynamic loader hands out the library it already has for a path, even when the
// file has been rebuilt since, and an abandoned worker may still hold the old one).
//
// The copy lives in a PrivateFolder beside symbolic links to every entry of the
// library's own folder: a run path of $ORIGIN then finds the files the library's author
// put next to it, and never what another user may have planted in the shared temporary
// folder. The folder goes as soon as the library is mapped.

#include <string>

namespace kinovo {

// The dlopen handle (RTLD_NOW | RTLD_LOCAL) of a private copy of the library at `path`;
// when no copy can be made or mapped (a temporary folder mounted without execution
// rights), of the file itself. nullptr when neither loads; dlerror() then says why.
void* OpenLibraryPrivately(const std::string& path);

} // namespace kinovo
