// kinovo-run: runs a Kinovo simulation or project from the command line.

#include "BatchRunner.h"
#include "ConsoleSink.h"
#include "EquationPrinting.h"
#include "ExitStatus.h"
#include "GeneratedSource.h"
#include "MergeCommand.h"
#include "OutputClashes.h"
#include "OutputFiles.h"
#include "RunnerOptions.h"
#include "SweepRunner.h"

#include "document/WinBuf.h"
#include "equations/NativeEquations.h"

#include <cstdio>
#include <iostream>

namespace {

// What --help and --version print; a standard output that cannot take it is an error.
int PrintAndExit(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kinovo-run: standard output could not be written\n");
        return kinovo::cli::ExitBadInput;
    }
    return kinovo::cli::ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<kinovo::cli::RunnerOptions> options = kinovo::cli::ParseRunnerOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "kinovo-run: %s\n%s\n", error.c_str(), kinovo::cli::usageHint);
        return kinovo::cli::ExitBadInput;
    }
    if (options->help) {
        return PrintAndExit(kinovo::cli::UsageText());
    }
    if (options->version) {
        return PrintAndExit(std::string("kinovo-run ") + KINOVO_VERSION + "\n");
    }
    if (const std::string clash = kinovo::cli::FindOutputClash(*options); !clash.empty()) {
        std::fprintf(stderr, "kinovo-run: %s\n", clash.c_str());
        return kinovo::cli::ExitBadInput;
    }
    if (!kinovo::cli::MakeOutputFolders(*options, error)) {
        std::fprintf(stderr, "kinovo-run: %s\n", error.c_str());
        return kinovo::cli::ExitBadInput;
    }
    // The program's log stream is standard output; here it is carried to standard error,
    // leaving standard output to the runner's own results (--tree, --stats).
    kinovo::cli::ConsoleSink sink(options->quiet);
    SWinBuf logBuffer(&sink);
    logBuffer.Install(std::cout);
    // Equation files run as native code, compiled before the run when the cache has none;
    // a sweep's jobs share what the first load made.
    kinovo::NativeCode().mode = options->interpret || options->printEquations || !options->printGenerated.empty()
                                    ? kinovo::NativeCodeSettings::Mode::Interpret
                                    : kinovo::NativeCodeSettings::Mode::Compile;
    int status = options->printEquations             ? kinovo::cli::PrintEquations(*options)
                 : !options->mergeOutput.empty()     ? kinovo::cli::RunMerge(*options, sink)
                 : !options->printGenerated.empty() ? kinovo::cli::PrintGeneratedSource(options->printGenerated, sink)
                 : options->IsSweep()
                     ? kinovo::cli::RunSweep(*options, sink, std::vector<std::string>(argv, argv + argc))
                     : kinovo::cli::RunBatch(*options, sink);
    std::cout.flush();
    logBuffer.Uninstall();
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == kinovo::cli::ExitOk) {
        std::fprintf(stderr, "kinovo-run: standard output could not be written\n");
        status = kinovo::cli::ExitBadInput;
    }
    return status;
}
