#pragma once
// Where kinovo-run's outputs go: files (written through a temporary file, their folders
// created first) or standard output ("-"), and where its reports go.

#include "RunnerOptions.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace kinovo::cli {

// Writes an output through `write`: the name "-" writes to standard output, any other
// name a file whose missing folders are created first.
bool WriteOutput(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string& error);

// Creates the folders `path` lies in; false (with the reason) when they cannot be made.
bool MakeFoldersFor(const std::string& path, std::string& error);

// Before anything runs: the folders of every output the options name (for a sweep's
// per-run names, the fixed part before the first {NAME}). False with one line of error.
bool MakeOutputFolders(const RunnerOptions& options, std::string& error);

// Whether a data file (--csv, --qvd, --summary) goes to standard output.
bool DataGoesToStandardOutput(const RunnerOptions& options);

// A report (--stats, --tree): to standard output, or to standard error when a data file
// goes to standard output. False when it could not be written.
bool Report(const RunnerOptions& options, const std::string& text);

} // namespace kinovo::cli
