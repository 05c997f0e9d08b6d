/*
 * Joins the partial results of one sweep into a single output, either as HDF5 result files or as
 * text summaries. Both merges first read all inputs and check that they belong together, then
 * count how many inputs hold each run, and write only if the report still allows it. Output is
 * ordered by run index, whatever the order of the inputs. Errors travel in the returned report,
 * and the writing itself goes through the atomic file helpers.
 */
#include "results/H5Merge.h"

#include "document/AtomicFile.h"
#include "results/H5Results.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

namespace kinovo::results {
namespace {

// Which inputs hold each run, and the runs the sweep has that none holds.
void CountRuns(const std::map<long, int>& holders, long runCount, MergeReport& report)
{
    // The map is ordered, so both lists come out ascending, as IndexRanges needs them. With runs
    // 0, 1, 1, 3 and a runCount of 5, doubled is 1 and missing is 2 and 4.
    for (const auto& [index, count] : holders) {
        if (count > 1) {
            report.doubled.push_back(index);
        }
    }
    for (long index = 0; index < runCount; ++index) {
        if (holders.find(index) == holders.end()) {
            report.missing.push_back(index);
        }
    }
}

bool SameSweep(const FileRecord& a, const FileRecord& b)
{
    // All four must agree, since the merged file takes the first input's record for every run.
    return a.simulationSha256 == b.simulationSha256 && a.sweptNames == b.sweptNames && a.sweep == b.sweep &&
           a.runCount == b.runCount;
}

long LeadingIndex(const std::string& line)
{
    // Parsing stops at the first character that is no digit: "12,0.5" gives 12.
    return std::strtol(line.c_str(), nullptr, 10);
}

} // namespace

std::string IndexRanges(const std::vector<long>& indices)
{
    // Expects ascending indices. 0, 1, 2, 5, 7, 8 becomes "0-2, 5, 7-8".
    std::string text;
    for (std::size_t i = 0; i < indices.size();) {
        std::size_t last = i;
        while (last + 1 < indices.size() && indices[last + 1] == indices[last] + 1) {
            ++last;
        }
        text += (text.empty() ? "" : ", ") + std::to_string(indices[i]);
        if (last > i) {
            text += "-" + std::to_string(indices[last]);
        }
        i = last + 1;
    }
    return text;
}

MergeReport MergeResultFiles(const std::string& output, const std::vector<std::string>& inputs)
{
    MergeReport report;
    std::vector<ResultFileContents> contents(inputs.size());
    std::map<long, int> holders;
    std::map<long, std::size_t> from;  // the input each run is copied from
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!ReadResultFile(inputs[i], contents[i], report.error)) {
            return report;
        }
        if (i > 0 && !SameSweep(contents[0].record, contents[i].record)) {
            report.error = "'" + inputs[i] + "' comes from another simulation or sweep than '" + inputs[0] + "'";
            return report;
        }
        for (long index : contents[i].runs) {
            ++holders[index];
            // When two inputs hold the same run, emplace keeps the earlier input, while holders
            // counts both.
            from.emplace(index, i);
        }
    }
    // Must come before the first use of contents[0] below.
    if (inputs.empty()) {
        report.error = "no input files";
        return report;
    }
    CountRuns(holders, contents[0].record.runCount, report);
    if (!report.Merged()) {
        return report;
    }
    std::vector<std::vector<std::string>> summary;
    for (const ResultFileContents& input : contents) {
        summary.insert(summary.end(), input.summaryRows.begin(), input.summaryRows.end());
    }
    // Compared as numbers, because as text "10" would come before "2". A row without cells sorts
    // as 0.
    std::sort(summary.begin(), summary.end(), [](const auto& a, const auto& b) {
        return std::stod(a.empty() ? "0" : a[0]) < std::stod(b.empty() ? "0" : b[0]);
    });
    std::string error;
    const bool written = ReplaceFileAtomically(
        output,
        [&](const std::string& temporary) {
            H5ResultFile merged(temporary, contents[0].record);
            if (!merged.Valid()) {
                error = "cannot make the file";
                return false;
            }
            // Walks the runs by ascending index, so neighbouring runs may come from different
            // inputs; each is copied from its input by path.
            for (const auto& [index, input] : from) {
                if (!merged.CopyRun(inputs[input], index, error)) {
                    return false;
                }
            }
            // The first input decides whether there is a summary at all: without columns there,
            // none is written.
            if (!contents[0].summaryColumns.empty() &&
                !merged.WriteSummary(contents[0].summaryColumns, summary, error)) {
                return false;
            }
            // The result of closing is the result of the write, so an error that shows only then
            // still fails the merge.
            return merged.Close(error);
        },
        error);
    if (!written) {
        report.error = "cannot write '" + output + "': " + error;
    }
    return report;
}

MergeReport MergeSummaryFiles(const std::string& output, const std::vector<std::string>& inputs)
{
    MergeReport report;
    std::string header;
    std::vector<std::pair<long, std::string>> lines;
    std::map<long, int> holders;
    // Starting at -1 makes the run count 0 when the inputs hold only headers, so no run is
    // reported missing.
    long largest = -1;
    for (const std::string& input : inputs) {
        std::ifstream in(input);
        std::string first;
        if (!in || !std::getline(in, first)) {
            report.error = "cannot read '" + input + "'";
            return report;
        }
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        if (first.rfind("index,", 0) != 0) {
            report.error = "'" + input + "' is no summary of kinovo-run";
            return report;
        }
        // Empty only for the first input, since an accepted header begins with "index,".
        if (header.empty()) {
            header = first;
        } else if (first != header) {
            report.error = "'" + input + "' has other columns than '" + inputs[0] + "'";
            return report;
        }
        for (std::string line; std::getline(in, line);) {
            // Blank lines and those starting with '#' are left out of the merged summary too.
            if (line.empty() || line[0] == '#') {
                continue;
            }
            const long index = LeadingIndex(line);
            ++holders[index];
            largest = std::max(largest, index);
            lines.emplace_back(index, line);
        }
    }
    // The run count is taken from the highest index seen, so missing means a gap below it: 0, 1, 3
    // gives a count of 4 and run 2 missing.
    CountRuns(holders, largest + 1, report);
    if (!report.Merged()) {
        return report;
    }
    // Only the parsed index is compared; the lines themselves are written back unchanged.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string error;
    const bool written = WriteFileAtomically(
        output,
        [&](std::ostream& out) {
            out << header << '\n';
            for (const auto& [index, line] : lines) {
                out << line << '\n';
            }
            // A failed write leaves the stream in its error state, so this one check covers the
            // header and every line.
            return static_cast<bool>(out);
        },
        error);
    if (!written) {
        report.error = "cannot write '" + output + "': " + error;
    }
    return report;
}

} // namespace kinovo::results
