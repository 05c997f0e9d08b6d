#pragma once
// The unpacking of an FMU, a zip archive, into a folder. Every entry must stay inside
// that folder: a name that is absolute, holds a ".." component or a backslash, or an entry
// that is a symbolic link, rejects the whole archive before anything is written.

#include <string>

namespace kinovo {

// Unpacks `archivePath` into the existing folder `folder`. False with `error` saying what
// is wrong (the folder may then hold part of the archive; its owner removes it).
bool UnpackFmuArchive(const std::string& archivePath, const std::string& folder, std::string& error);

// Whether a zip entry name stays inside the folder it is unpacked into.
bool IsContainedEntryName(const std::string& name);

} // namespace kinovo
