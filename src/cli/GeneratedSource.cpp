/*
 * Loads an equation file, has C source generated from its parser and writes that source to
 * standard output, stopping with an error line at the first step that fails.
 */
#include "GeneratedSource.h"

#include "BatchRunner.h"

#include "equations/NativeEquations.h"
#include "equations/SimulationDyn.h"

#include <cstdio>

namespace kinovo::cli {

int PrintGeneratedSource(const std::string& path, ConsoleSink& sink)
{
    SSimulationDyn simulation;
    if (!simulation.Load(path)) {
        sink.Error("kinovo-run: cannot load the equation file '" + path + "'");
        return ExitBadInput;
    }
    std::string why;
    // The parser is dereferenced only after Load has succeeded; on a refusal `why` supplies the
    // end of the error line.
    const GeneratedEquations generated = NativeSource(*simulation.Parser(), why);
    if (generated.result != GeneratedEquations::Result::Generated) {
        sink.Error("kinovo-run: --print-generated: '" + path + "' has no compiled form: " + why);
        return ExitBadInput;
    }
    // Output is buffered, so a full disk may show only at the flush.
    const bool written = std::fwrite(generated.source.data(), 1, generated.source.size(), stdout) ==
                             generated.source.size() &&
                         std::fflush(stdout) == 0;
    if (!written) {
        sink.Error("kinovo-run: --print-generated: standard output could not be written");
        return ExitBadInput;
    }
    return ExitOk;
}

} // namespace kinovo::cli
