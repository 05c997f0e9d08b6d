#pragma once
// kinovo-run --print-generated: the C source that an equation file's equations compile
// from, for the curious.

#include "ConsoleSink.h"

#include <string>

namespace kinovo::cli {

// Writes the source of the equation file at `path` to standard output; the exit status.
int PrintGeneratedSource(const std::string& path, ConsoleSink& sink);

} // namespace kinovo::cli
