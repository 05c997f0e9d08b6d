/*
 * Parses an equation file and prints it again from what the parser holds, so the output is rebuilt
 * rather than copied byte for byte.
 */
#include "EquationPrinting.h"

#include "BatchRunner.h"

#include "equations/EquationFilePrinter.h"
#include "equations/SimParser.h"

#include <cstdio>
#include <fstream>

namespace kinovo::cli {

int PrintEquations(const RunnerOptions& options)
{
    std::ifstream file(options.simulation, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "kinovo-run: cannot open the equation file %s\n", options.simulation.c_str());
        return ExitBadInput;
    }
    SSimParser parser(file, options.simulation);
    // Nothing has reached standard output yet, so a file that fails to parse leaves it empty.
    if (!parser.Parse())
        return ExitBadInput;
    const std::string text = PrintEquationFile(parser);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitOk : ExitBadInput;
}

} // namespace kinovo::cli
