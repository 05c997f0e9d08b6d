/*
 * Hands the merge to the summary or the result file routine and turns the report both return into
 * error lines and an exit status.
 */
#include "MergeCommand.h"

#include "BatchRunner.h"

#include "results/H5Merge.h"

namespace kinovo::cli {

int RunMerge(const RunnerOptions& options, ConsoleSink& sink)
{
    const results::MergeReport report = options.mergeSummaries
                                            ? results::MergeSummaryFiles(options.mergeOutput, options.mergeInputs)
                                            : results::MergeResultFiles(options.mergeOutput, options.mergeInputs);
    // An error text ends the command before the run lists are looked at, so ExitCheckFailed comes
    // only from a report without one.
    if (!report.error.empty()) {
        sink.Error("kinovo-run: --merge: " + report.error);
        return ExitBadInput;
    }
    // Neither list returns by itself, so missing and doubled runs are both shown.
    if (!report.missing.empty()) {
        sink.Error("kinovo-run: --merge: runs missing: " + results::IndexRanges(report.missing));
    }
    if (!report.doubled.empty()) {
        sink.Error("kinovo-run: --merge: runs in more than one input: " + results::IndexRanges(report.doubled));
    }
    if (!report.Merged()) {
        sink.Error("kinovo-run: --merge: nothing written");
        return ExitCheckFailed;
    }
    return ExitOk;
}

} // namespace kinovo::cli
