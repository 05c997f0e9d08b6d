#pragma once
// The MAT file of the last run: MAT 5 format, two double matrices, "t" (N x 1, the output
// times) and "y" (N x n, one row of states per output time). Written through matio,
// into a temporary file that replaces the target only once it reads back complete.

#include <cstddef>
#include <string>
#include <vector>

namespace kinovo {

struct MatFileError {
    std::string sourceFile;  // where the failure was noticed
    int sourceLine = 0;
    std::string text;
};

// `y` holds the rows one after another (row-major), `stateCount` values per row.
bool WriteMatFile(const std::string& path, const std::vector<double>& t, const std::vector<double>& y,
                  std::size_t stateCount, MatFileError& error);

// Reads the two variables back (for checks and the batch runner's tests).
bool ReadMatFile(const std::string& path, std::vector<double>& t, std::vector<double>& y, std::size_t& stateCount);

} // namespace kinovo
