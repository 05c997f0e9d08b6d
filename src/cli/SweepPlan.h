#pragma once
// The runs of a parameter sweep: the full grid of every --sweep axis (crossed with the
// rows of a --sweep-file), numbered from 0 in grid order, then cut down to one shard.
// The numbering is the same on every machine, so `--shard K/M` on M machines runs every
// index exactly once, and `{index}` in an output name is unique across them.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kinovo::cli {

// NAME=FROM:TO:COUNT — COUNT values evenly spaced from FROM to TO, both included.
struct SweepAxis {
    std::string name;
    double from = 0.0;
    double to = 0.0;
    long count = 1;

    double Value(long i) const;
};

// Every K-th of M runs, counting from K (0 <= K < M).
struct Shard {
    long index = 0;
    long count = 1;
};

// One run: its index in the full grid and the values it sets, in column order.
struct SweepRun {
    long index = 0;
    std::vector<double> values;
};

struct SweepPlan {
    std::vector<std::string> names;  // the swept names: the file's columns, then the axes
    std::vector<SweepRun> runs;      // the runs of this shard, in index order
    long gridSize = 0;               // runs in the full grid, all shards together

    std::vector<std::pair<std::string, double>> Assignments(const SweepRun& run) const;
};

// Reads "NAME=FROM:TO:COUNT"; nothing (and `error` set) when it is not one.
std::optional<SweepAxis> ParseSweepAxis(const std::string& text, std::string& error);
// Reads "K/M".
std::optional<Shard> ParseShard(const std::string& text, std::string& error);

// A sweep file: a header line of names separated by commas, then one run per line.
// Blank lines are skipped; blanks around fields are ignored.
struct SweepTable {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
};
std::optional<SweepTable> ReadSweepTable(const std::string& path, std::string& error);
std::optional<SweepTable> ParseSweepTable(const std::string& text, const std::string& fileName, std::string& error);

// The grid: the table's rows vary slowest, then the axes in order, the last fastest.
// Fails when a name is swept twice or the grid is too large to number.
std::optional<SweepPlan> MakeSweepPlan(const std::optional<SweepTable>& table, const std::vector<SweepAxis>& axes,
                                       std::optional<Shard> shard, std::string& error);

// An output name for one run: "{index}" becomes the run's index and "{NAME}" the value
// of the swept NAME. Other braces stay as they are.
std::string ExpandOutputPattern(const std::string& pattern, const SweepPlan& plan, const SweepRun& run);
// Whether the pattern gives every run of the plan a name of its own: with more than one
// run it must hold "{index}" (values alone may print alike).
bool PatternNamesEveryRun(const std::string& pattern, const SweepPlan& plan);

} // namespace kinovo::cli
