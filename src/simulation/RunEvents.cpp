/*
 * Keeps a run's event records in row order and converts them to and from lines of the event table.
 * The list and its revision change together under one mutex, so a reader that sees an unchanged
 * revision can keep its copy. Truncation and both searches rely on the row order, which Append and
 * Assign do not check; for records from elsewhere, EventRecordsFit tests it. Lookups hand out
 * copies, because the list may change as soon as the lock is released.
 */
#include "simulation/RunEvents.h"

#include "support/NumberTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// The caller must append in row order; a record at the same row as the last one is fine.
void SRunEvents::Append(const SRunEvent& record)
{
    std::lock_guard<std::mutex> lock(mutex);
    records.push_back(record);
    ++revision;
}

void SRunEvents::Assign(std::vector<SRunEvent> replacement)
{
    std::lock_guard<std::mutex> lock(mutex);
    records = std::move(replacement);
    ++revision;
}

void SRunEvents::Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    // An already empty list keeps its revision, so readers do not copy again for nothing.
    if (!records.empty()) {
        records.clear();
        ++revision;
    }
}

void SRunEvents::TruncateToRows(std::size_t rowCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Since rows never decrease along the list, all from the first record outside may go. With
    // records at rows 2, 5 and 9, a rowCount of 5 leaves only row 2.
    const auto firstOutside =
        std::find_if(records.begin(), records.end(), [&](const SRunEvent& record) { return record.row >= rowCount; });
    if (firstOutside != records.end()) {
        records.erase(firstOutside, records.end());
        ++revision;
    }
}

std::vector<SRunEvent> SRunEvents::Records() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return records;
}

std::size_t SRunEvents::Size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return records.size();
}

std::uint64_t SRunEvents::Revision() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return revision;
}

std::optional<SRunEvent> SRunEvents::NextAfter(std::size_t row) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Binary search for the first record strictly after the row. With records at rows 3, 7, 7 and
    // 12, NextAfter(7) gives the one at 12 and NextAfter(3) the first at 7.
    const auto next = std::upper_bound(records.begin(), records.end(), row,
                                       [](std::size_t value, const SRunEvent& record) { return value < record.row; });
    if (next == records.end()) {
        return std::nullopt;
    }
    return *next;
}

std::optional<SRunEvent> SRunEvents::PreviousBefore(std::size_t row) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // lower_bound finds the first record at or after the row, so the one in front of it is
    // strictly before. With rows 3, 7, 7 and 12, PreviousBefore(7) gives 3, and PreviousBefore(3)
    // gives nothing.
    const auto first = std::lower_bound(records.begin(), records.end(), row,
                                        [](const SRunEvent& record, std::size_t value) { return record.row < value; });
    if (first == records.begin()) {
        return std::nullopt;
    }
    return *std::prev(first);
}

namespace kinovo {
namespace {

constexpr std::string_view kGuardName = "guard";
constexpr std::string_view kFailureName = "failure";


// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" is caught by comparing ptr with the end. It skips no leading blanks and does not depend on
// the locale.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Empty fields are kept, so "a,,b" gives three and an empty line gives one. The views point into
// the caller's text and live no longer than it does.
std::vector<std::string_view> SplitAtCommas(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

} // namespace

std::string EventTableLine(const SRunEvent& record)
{
    std::string event;
    switch (record.kind) {
    case SRunEventKind::Event:
        event = std::to_string(record.event);
        break;
    case SRunEventKind::Guard:
        event = kGuardName;
        break;
    case SRunEventKind::Failure:
        event = kFailureName;
        break;
    }
    return std::to_string(record.row) + "," + ShortestText(record.time) + "," + event + "," +
           std::to_string(record.modeBefore) + "," + std::to_string(record.modeAfter);
}

std::optional<SRunEvent> ParseEventTableLine(std::string_view line)
{
    // A carriage return from a file with CRLF line ends would otherwise make the last number fail.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    const std::vector<std::string_view> fields = SplitAtCommas(line);
    if (fields.size() != 5) {
        return std::nullopt;
    }
    SRunEvent record;
    if (!ParseNumber(fields[0], record.row) || !ParseNumber(fields[1], record.time) ||
        !ParseNumber(fields[3], record.modeBefore) || !ParseNumber(fields[4], record.modeAfter)) {
        return std::nullopt;
    }
    // "12,0.5,guard,1,1" becomes row 12, time 0.5, kind Guard, with event left at 0. A numeric
    // field keeps the default kind Event and must be at least 1, as 0 stands for no event.
    if (fields[2] == kGuardName) {
        record.kind = SRunEventKind::Guard;
    } else if (fields[2] == kFailureName) {
        record.kind = SRunEventKind::Failure;
    } else if (!ParseNumber(fields[2], record.event) || record.event < 1) {
        return std::nullopt;
    }
    return record;
}

bool EventRecordsFit(const std::vector<SRunEvent>& records, std::size_t rowCount)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SRunEvent& record = records[i];
        // from_chars also reads "nan" and "inf", so a parsed time can be either. A NaN would slip
        // through the order test below, where its comparisons are false.
        if (record.row >= rowCount || !std::isfinite(record.time)) {
            return false;
        }
        // Equal rows and equal times pass; only a step back is refused.
        if (i > 0 && (record.row < records[i - 1].row || record.time < records[i - 1].time)) {
            return false;
        }
    }
    return true;
}

} // namespace kinovo
