// Comparing two runs: CompareRuns over two DataSets of 1,000,000 rows of two states, with
// 1,000 events each and the reference's rows at other times (every row interpolated).
// Target: at most 100 ms for one comparison. And the event records' lookups the time
// cursor's Next/Previous Event make, among 10,000 records.

#include "simulation/DataSet.h"
#include "simulation/RunComparison.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<SDataSet> Run(std::size_t rows, double dt, double offset)
{
    auto dataSet = std::make_unique<SDataSet>(0, 3);
    const std::size_t every = rows / 1000;
    for (std::size_t j = 0; j < rows; ++j) {
        const double t = dt * static_cast<double>(j);
        const double row[] = {t, std::sin(t) + offset, std::cos(t)};
        dataSet->AppendRow(row, 0);
        if (j % every == every - 1) {
            dataSet->events.Append({j, t, 1, 0, 0, SRunEventKind::Event});
        }
    }
    return dataSet;
}

void BM_CompareMillionRowRuns(benchmark::State& state)
{
    const std::size_t rows = 1'000'000;
    const auto current = Run(rows, 1e-3, 0.5);
    const auto reference = Run(rows, 1.0001e-3, 0.0);
    const std::vector<std::string> names = {"t", "x", "v"};
    for (auto _ : state) {
        const kinovo::RunComparison comparison = kinovo::CompareRuns(*current, *reference, names, 1e-6, 1e-6);
        benchmark::DoNotOptimize(comparison.states.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_CompareMillionRowRuns)->Unit(benchmark::kMillisecond);

void BM_NextEventAmongTenThousand(benchmark::State& state)
{
    SRunEvents events;
    for (std::size_t i = 0; i < 10'000; ++i) {
        events.Append({i * 100, static_cast<double>(i), 1, 0, 0, SRunEventKind::Event});
    }
    std::size_t row = 0;
    for (auto _ : state) {
        const auto next = events.NextAfter(row);
        benchmark::DoNotOptimize(next);
        row = next ? next->row : 0;
    }
}
BENCHMARK(BM_NextEventAmongTenThousand);

} // namespace

BENCHMARK_MAIN();
