#pragma once
// kinovo-run --merge OUT IN...: the result files of a sweep's shards as one.

#include "ConsoleSink.h"
#include "RunnerOptions.h"

namespace kinovo::cli {

// 0 merged; 3 runs missing or doubled (listed); 2 an input that cannot be read, does not
// fit the others, or an output that cannot be written.
int RunMerge(const RunnerOptions& options, ConsoleSink& sink);

} // namespace kinovo::cli
