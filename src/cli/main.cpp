// kinovo-run: runs a Kinovo simulation or project from the command line.

#include "BatchRunner.h"
#include "ConsoleSink.h"
#include "EquationPrinting.h"
#include "MergeCommand.h"
#include "RunnerOptions.h"
#include "SweepRunner.h"

#include "document/WinBuf.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<kinovo::cli::RunnerOptions> options = kinovo::cli::ParseRunnerOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "kinovo-run: %s\n%s\n", error.c_str(), kinovo::cli::usageHint);
        return kinovo::cli::ExitBadInput;
    }
    if (options->help) {
        std::fputs(kinovo::cli::UsageText(), stdout);
        return kinovo::cli::ExitOk;
    }
    if (options->version) {
        std::printf("kinovo-run %s\n", KINOVO_VERSION);
        return kinovo::cli::ExitOk;
    }
    // The program's log stream is standard output; here it is carried to standard error,
    // leaving standard output to the runner's own results (--tree, --stats).
    kinovo::cli::ConsoleSink sink(options->quiet);
    SWinBuf logBuffer(&sink);
    logBuffer.Install(std::cout);
    const int status = options->printEquations         ? kinovo::cli::PrintEquations(*options)
                       : !options->mergeOutput.empty() ? kinovo::cli::RunMerge(*options, sink)
                       : options->IsSweep()
                           ? kinovo::cli::RunSweep(*options, sink, std::vector<std::string>(argv, argv + argc))
                           : kinovo::cli::RunBatch(*options, sink);
    std::cout.flush();
    logBuffer.Uninstall();
    std::fflush(stdout);
    return status;
}
