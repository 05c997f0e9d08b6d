// The sweep-file reader fed arbitrary text, and the plan made from what it accepts: a
// table that reads must give a plan whose runs carry one value per column, in range.

#include "cli/SweepPlan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<kinovo::cli::SweepTable> table = kinovo::cli::ParseSweepTable(text, "fuzz.csv", error);
    if (!table) {
        if (error.empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    if (table->rows.size() > 10000) {
        return 0;
    }
    const std::optional<kinovo::cli::SweepPlan> plan =
        kinovo::cli::MakeSweepPlan(table, {kinovo::cli::SweepAxis{"axis.z", 0, 1, 3}}, kinovo::cli::Shard{1, 2}, error);
    if (!plan) {
        return 0;  // a name swept twice
    }
    for (const kinovo::cli::SweepRun& run : plan->runs) {
        if (run.values.size() != plan->names.size() || run.index % 2 != 1 || run.index >= plan->gridSize) {
            std::abort();
        }
        (void)kinovo::cli::ExpandOutputPattern("run{index}_{axis.z}{", *plan, run);
    }
    return 0;
}
