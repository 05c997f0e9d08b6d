#pragma once
// Merging the result files of a sharded sweep into one: the inputs must come from the same
// simulation and sweep, and together hold every run of it exactly once.

#include <string>
#include <vector>

namespace kinovo::results {

struct MergeReport {
    std::vector<long> missing;  // runs no input holds
    std::vector<long> doubled;  // runs more than one input holds
    std::string error;          // an input that does not fit, or a file that cannot be written
    bool Merged() const { return missing.empty() && doubled.empty() && error.empty(); }
};

// HDF5 result files: the runs in index order and the shards' summaries as one. Nothing is
// written unless every check passes.
MergeReport MergeResultFiles(const std::string& output, const std::vector<std::string>& inputs);

// Summary CSV files (kinovo-run --summary): the same header in each, the lines sorted by
// their index; a run is missing when its index lies below the largest one seen and no
// input has it.
MergeReport MergeSummaryFiles(const std::string& output, const std::vector<std::string>& inputs);

// "0, 3-5, 9": the indices as a person reads them.
std::string IndexRanges(const std::vector<long>& indices);

} // namespace kinovo::results
