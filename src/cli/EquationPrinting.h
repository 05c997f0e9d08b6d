#pragma once
// kinovo-run --print-equations: an equation file written out as a plain equation file.

#include "RunnerOptions.h"

namespace kinovo::cli {

// Reads the equation file options.simulation and writes it out to standard output; the
// parser's error lines go to the log. Returns the exit status.
int PrintEquations(const RunnerOptions& options);

} // namespace kinovo::cli
