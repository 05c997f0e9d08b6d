#pragma once
// An output that is one of the inputs would overwrite it (`--csv model.dyn model.dyn`
// replaces the equation file), and two outputs that are one file keep only one of the
// two. Both are usage errors, found before anything is written. Files are the same when
// they are one file on the disk (device and inode), or, where one does not exist yet,
// when their paths lead to the same place.

#include "RunnerOptions.h"

#include <string>
#include <vector>

namespace kinovo::cli {

struct NamedFile {
    std::string what;  // "--csv", "the simulation", ...
    std::string path;
    // The one output that may replace this input: --save-project writes the project
    // back as the window's Save does.
    const char* replacedBy = nullptr;
};

// The first clash among `outputs` and `inputs` as one line of error; empty when there is
// none. Standard output ("-") and sweep patterns with {NAME} are left out.
std::string FindOutputClash(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// The outputs and the inputs the command line names.
std::vector<NamedFile> OutputFilesOf(const RunnerOptions& options);
std::vector<NamedFile> InputFilesOf(const RunnerOptions& options);

// FindOutputClash for the files the command line names.
std::string FindOutputClash(const RunnerOptions& options);

} // namespace kinovo::cli
