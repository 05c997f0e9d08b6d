#pragma once
// kinovo-run's work: a headless host of the document that loads, runs and writes what
// the command line asks for.

#include "ConsoleSink.h"
#include "RunnerOptions.h"

#include "document/HeadlessHost.h"

namespace kinovo::cli {

enum ExitStatus { ExitOk = 0, ExitRunFailed = 1, ExitBadInput = 2 };

// Message boxes become error lines on standard error.
class RunnerHost : public HeadlessHost {
public:
    explicit RunnerHost(ConsoleSink& sink) : sink(sink) {}
    void ShowMessage(const std::string& text) override;
    void Beep() override {}

private:
    ConsoleSink& sink;
};

// Runs everything the options ask for and returns the exit status.
int RunBatch(const RunnerOptions& options, ConsoleSink& sink);

} // namespace kinovo::cli
