#pragma once
// Where a run's events happened: one record per located event (the row at the event
// point, its time, the event and the discrete state before and after), and a last record
// when the step-size guard or a solver failure ended the run. Kept with the DataSet the
// run wrote, in memory and in the project and dataset files.
//
// Threads: the simulation's worker appends while the GUI thread reads; every operation
// takes the list's lock and is short. Readers that look often (a frame of playback)
// compare Revision() and copy the list only when it changed.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SRunEventKind {
    Event,    // a model event located by the solver
    Guard,    // the step-size guard ended the run here
    Failure,  // the solver or the model failed here
};

struct SRunEvent {
    std::size_t row = 0;  // the row at the event point (for Guard and Failure: the last row)
    double time = 0.0;
    int event = 0;        // the model's event number, from 1; 0 for Guard and Failure
    int modeBefore = 0;
    int modeAfter = 0;    // the mode the run went on in (modeBefore when it did not go on)
    SRunEventKind kind = SRunEventKind::Event;

    bool operator==(const SRunEvent&) const = default;
};

class SRunEvents {
public:
    SRunEvents() = default;
    SRunEvents(const SRunEvents&) = delete;
    SRunEvents& operator=(const SRunEvents&) = delete;

    void Append(const SRunEvent& record);
    // Replaces every record (records read from a file).
    void Assign(std::vector<SRunEvent> records);
    void Clear();
    // Forgets the records of rows from `rowCount` on.
    void TruncateToRows(std::size_t rowCount);

    std::vector<SRunEvent> Records() const;
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    // Changes whenever the records do.
    std::uint64_t Revision() const;

    // The first record at a row after `row`, and the last one at a row before it.
    std::optional<SRunEvent> NextAfter(std::size_t row) const;
    std::optional<SRunEvent> PreviousBefore(std::size_t row) const;

private:
    mutable std::mutex mutex;
    std::vector<SRunEvent> records;
    std::uint64_t revision = 0;
};

namespace kinovo {

// The event table, as kinovo-run --events writes it and the dataset file keeps it: a
// header line and one line per record, comma-separated; the event column is the event's
// number, or "guard" / "failure"; times in the shortest text that reads back exactly.
inline constexpr std::string_view eventTableHeader = "row,time,event,mode_before,mode_after";
std::string EventTableLine(const SRunEvent& record);
// Nothing when the line is not one of EventTableLine's.
std::optional<SRunEvent> ParseEventTableLine(std::string_view line);

// Whether `records` fit a DataSet of `rowCount` rows: every row inside it, rows and times
// in order, finite times. What a file's records must pass before they are kept.
bool EventRecordsFit(const std::vector<SRunEvent>& records, std::size_t rowCount);

} // namespace kinovo
