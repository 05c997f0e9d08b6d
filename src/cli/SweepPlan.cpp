/*
 * Reads sweep axes, shards and sweep files from text and multiplies them out into the numbered
 * runs of one grid, keeping those of a single shard. The parsers return an empty optional and put
 * the reason in `error`, while the small number readers beneath them only return nothing. In
 * MakeSweepPlan the table counts as one dimension whose digit picks a whole row, and each axis is
 * a further dimension. A run's values follow from its index alone, so shards need no contact with
 * each other.
 */
#include "SweepPlan.h"

#include "support/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace kinovo::cli {
namespace {

// Carriage return counts as a blank, so a line from a file with CRLF endings loses its trailing
// one.
std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> ReadNumber(const std::string& text)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    // strtod stops at the first character it cannot use, so comparing `end` refuses "1.5x". It
    // also accepts "inf" and "nan", which the finite test refuses, and reports "1e999" as ERANGE.
    if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long> ReadCount(const std::string& text)
{
    const std::string trimmed = Trim(text);
    // Digits only, so "-1", "+5" and "1e3" are refused. The limit of 12 digits keeps the value
    // well within a 64-bit long.
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string::npos || trimmed.size() > 12) {
        return std::nullopt;
    }
    return std::strtol(trimmed.c_str(), nullptr, 10);
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        // Empty fields are kept: "a,,b" gives three and "a," gives two, so a missing value shows
        // up in the caller's checks.
        fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// The text of a value in a file name: short, and without characters that a file name
// or a shell would treat specially.
std::string ValueForFileName(double value)
{
    char text[32];
    // Six significant digits, so 0.1234567 and 0.1234568 both print as 0.123457; a value alone
    // cannot tell runs apart.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

double SweepAxis::Value(long i) const
{
    // A single value is FROM, and returning here avoids dividing by count - 1 = 0 below.
    if (count <= 1) {
        return from;
    }
    if (i == count - 1) {
        return to;  // exactly the end the user gave, not a rounding of it
    }
    // COUNT values span COUNT - 1 steps: for 0:10:5, i = 2 gives 0 + 10 * 2 / 4 = 5.
    const double value = from + (to - from) * static_cast<double>(i) / static_cast<double>(count - 1);
    if (std::isfinite(value)) {
        return value;
    }
    // Near the largest double, TO - FROM or its multiple overflows: std::lerp weighs the
    // ends apart and stays between them.
    return std::lerp(from, to, static_cast<double>(i) / static_cast<double>(count - 1));
}

std::vector<std::pair<std::string, double>> SweepPlan::Assignments(const SweepRun& run) const
{
    std::vector<std::pair<std::string, double>> assignments;
    assignments.reserve(names.size());
    for (std::size_t i = 0; i < names.size() && i < run.values.size(); ++i) {
        assignments.emplace_back(names[i], run.values[i]);
    }
    return assignments;
}

std::optional<SweepAxis> ParseSweepAxis(const std::string& text, std::string& error)
{
    // Splits at the last equals sign, so the name itself may hold one: "a=b=0:1:3" sweeps "a=b".
    const std::size_t equals = text.rfind('=');
    const auto refuse = [&](const std::string& why) -> std::optional<SweepAxis> {
        error = "--sweep " + text + ": " + why;
        return std::nullopt;
    };
    if (equals == std::string::npos || equals == 0) {
        return refuse("expected NAME=FROM:TO:COUNT");
    }
    SweepAxis axis;
    axis.name = text.substr(0, equals);
    const std::string range = text.substr(equals + 1);
    const std::size_t first = range.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : range.find(':', first + 1);
    // Exactly two colons are required. In "0:10:5" they stand at 1 and 4, which leaves "0", "10"
    // and "5".
    if (second == std::string::npos || range.find(':', second + 1) != std::string::npos) {
        return refuse("expected NAME=FROM:TO:COUNT");
    }
    const std::optional<double> from = ReadNumber(range.substr(0, first));
    const std::optional<double> to = ReadNumber(range.substr(first + 1, second - first - 1));
    const std::optional<long> count = ReadCount(range.substr(second + 1));
    if (!from || !to) {
        return refuse("FROM and TO must be numbers");
    }
    if (!count || *count < 1) {
        return refuse("COUNT must be a whole number of at least 1");
    }
    axis.from = *from;
    axis.to = *to;
    axis.count = *count;
    return axis;
}

std::optional<Shard> ParseShard(const std::string& text, std::string& error)
{
    const std::size_t slash = text.find('/');
    const std::optional<long> index = slash == std::string::npos ? std::nullopt : ReadCount(text.substr(0, slash));
    const std::optional<long> count = slash == std::string::npos ? std::nullopt : ReadCount(text.substr(slash + 1));
    // ReadCount yields no negative number, so K needs only its upper limit tested: 2/3 is the last
    // of three shards and 3/3 is refused.
    if (!index || !count || *count < 1 || *index >= *count) {
        error = "--shard needs K/M with 0 <= K < M, got \"" + text + "\"";
        return std::nullopt;
    }
    return Shard{*index, *count};
}

std::optional<SweepTable> ParseSweepTable(const std::string& text, const std::string& fileName, std::string& error)
{
    SweepTable table;
    std::istringstream in(text);
    int lineNumber = 0;
    bool headerRead = false;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so messages give the line's place in the file.
        ++lineNumber;
        if (Trim(line).empty()) {
            continue;
        }
        const std::vector<std::string> fields = SplitFields(line);
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        if (!headerRead) {
            for (const std::string& name : fields) {
                if (name.empty()) {
                    error = where + "the header has an empty column name";
                    return std::nullopt;
                }
            }
            table.names = fields;
            headerRead = true;
            continue;
        }
        // MakeSweepPlan indexes each row by the header's columns without a check of its own, so a
        // row of another width must not get through.
        if (fields.size() != table.names.size()) {
            error = where + std::to_string(fields.size()) + " values for " + std::to_string(table.names.size()) +
                    " columns";
            return std::nullopt;
        }
        std::vector<double> row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::optional<double> value = ReadNumber(fields[i]);
            if (!value) {
                error = where + "\"" + fields[i] + "\" in column " + table.names[i] + " is not a number";
                return std::nullopt;
            }
            row.push_back(*value);
        }
        table.rows.push_back(std::move(row));
    }
    if (!headerRead) {
        error = fileName + ": no header line of names";
        return std::nullopt;
    }
    // MakeSweepPlan divides by the number of rows, so a table without rows has to be refused here.
    if (table.rows.empty()) {
        error = fileName + ": no runs below the header";
        return std::nullopt;
    }
    return table;
}

std::optional<SweepTable> ReadSweepTable(const std::string& path, std::string& error)
{
    if (const std::string reason = NotRegularFileReason(path); !reason.empty()) {
        error = "cannot read the sweep file '" + path + "': " + reason;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the sweep file '" + path + "'";
        return std::nullopt;
    }
    try {
        // Read by its size, so that running out of memory throws rather than being
        // swallowed by the stream as a short read.
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        // tellg gives -1 on failure, which becomes an empty text and is then refused for its
        // missing header.
        std::string text(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Cut to what was really read, in case the file became shorter after its size was taken.
        text.resize(static_cast<std::size_t>(in.gcount()));
        // Parsed inside the try block, so running out of memory while building the rows is
        // reported in the same way.
        return ParseSweepTable(text, path, error);
    } catch (const std::bad_alloc&) {
        error = "cannot read the sweep file '" + path + "': it does not fit into memory";
        return std::nullopt;
    }
}

std::optional<SweepPlan> MakeSweepPlan(const std::optional<SweepTable>& table, const std::vector<SweepAxis>& axes,
                                       std::optional<Shard> shard, std::string& error)
{
    SweepPlan plan;
    std::vector<long> sizes;  // per dimension, slowest first
    if (table) {
        plan.names = table->names;
        sizes.push_back(static_cast<long>(table->rows.size()));
    }
    for (const SweepAxis& axis : axes) {
        plan.names.push_back(axis.name);
        sizes.push_back(axis.count);
    }
    // Covers columns against columns, axes against axes and one against the other, since `names`
    // holds both by now.
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (plan.names[i] == plan.names[j]) {
                error = "\"" + plan.names[i] + "\" is swept twice";
                return std::nullopt;
            }
        }
    }
    constexpr long maxRuns = 100'000'000;
    // With neither table nor axes the product stays 1: a single run that sets nothing.
    long total = 1;
    for (long size : sizes) {
        // Divides instead of multiplying first, so `total` cannot overflow. With 20000 runs so far
        // and a size of 5001 the quotient is 19996, and the sweep is refused. Sizes must be at
        // least 1, which the parsers ensure.
        if (total > maxRuns / size) {
            error = "the sweep has more than " + std::to_string(maxRuns) + " runs";
            return std::nullopt;
        }
        total *= size;
    }
    plan.gridSize = total;
    const Shard part = shard.value_or(Shard{});
    // Shard 1/3 of 8 runs takes indices 1, 4 and 7. A shard whose K is not below the total gets no
    // runs, which is no error.
    for (long index = part.index; index < total; index += part.count) {
        SweepRun run;
        run.index = index;
        run.values.resize(plan.names.size());
        // Mixed-radix digits of the index, the last dimension fastest.
        long rest = index;
        std::size_t column = plan.names.size();
        // For a table of 2 rows crossed with an axis of 3 values, index 4 gives digit 4 % 3 = 1
        // for the axis, leaving 4 / 3 = 1 for the table: second value, second row.
        for (std::size_t d = sizes.size(); d-- > 0;) {
            const long digit = rest % sizes[d];
            rest /= sizes[d];
            const bool isTable = table && d == 0;
            if (isTable) {
                for (std::size_t c = 0; c < table->names.size(); ++c) {
                    run.values[c] = table->rows[static_cast<std::size_t>(digit)][c];
                }
            } else {
                // Axis values fill the columns from the right, leaving the leading ones to the
                // table. With a table, dimension 0 is taken, so axis numbers are one lower than
                // `d`.
                run.values[--column] = axes[d - (table ? 1 : 0)].Value(digit);
            }
        }
        plan.runs.push_back(std::move(run));
    }
    return plan;
}

std::string ExpandOutputPattern(const std::string& pattern, const SweepPlan& plan, const SweepRun& run)
{
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        const std::size_t close = open == std::string::npos ? std::string::npos : pattern.find('}', open + 1);
        // No further complete pair of braces: the rest, an unclosed "{" included, is copied as it
        // stands.
        if (close == std::string::npos) {
            out.append(pattern, at, std::string::npos);
            break;
        }
        out.append(pattern, at, open - at);
        const std::string key = pattern.substr(open + 1, close - open - 1);
        // Starts as the braces with their key, so an unknown name passes through unchanged.
        std::string replacement = pattern.substr(open, close - open + 1);
        // Tested first, so "{index}" means the run's number even when a swept name is also
        // "index".
        if (key == "index") {
            replacement = std::to_string(run.index);
        } else {
            for (std::size_t i = 0; i < plan.names.size(); ++i) {
                if (plan.names[i] == key && i < run.values.size()) {
                    replacement = ValueForFileName(run.values[i]);
                }
            }
        }
        out += replacement;
        // Goes on behind the closing brace, so inserted text is not expanded again. For run 7 with
        // k = 0.5, "r{index}_{k}.csv" becomes "r7_0.5.csv".
        at = close + 1;
    }
    return out;
}

bool PatternNamesEveryRun(const std::string& pattern, const SweepPlan& plan)
{
    // Asks for the size of the full grid, not of this shard: a shard with one run could still
    // share its output name with other shards.
    return plan.gridSize <= 1 || pattern.find("{index}") != std::string::npos;
}

} // namespace kinovo::cli
