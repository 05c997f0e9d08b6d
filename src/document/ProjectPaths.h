#pragma once
// Paths as a project file stores them: relative to the project's folder whenever
// possible, written with "/" ("./model.so", "../geo/arm.geo"). Reading accepts "\" as
// well, so that projects made on Windows still resolve.

#include <string>

namespace kinovo {

// The folder of a project file (its absolute parent folder).
std::string ProjectFolder(const std::string& projectPath);

// `path` relative to `folder`, starting with "./" or "../"; `path` unchanged when it is
// empty or not absolute.
std::string RelativeToFolder(const std::string& path, const std::string& folder);

// A stored path made absolute: a relative one is taken from `folder`; "." and ".." are
// resolved and "\" read as a separator.
std::string ResolveInFolder(const std::string& stored, const std::string& folder);

// The text after the last "." of the file name; empty when there is none.
std::string FileExtension(const std::string& path);

// The folder part of `path`, with a trailing "/" (empty when `path` names no folder).
std::string FolderWithSeparator(const std::string& path);

} // namespace kinovo
