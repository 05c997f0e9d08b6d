#pragma once
// One stored run of a simulation: rows of [time, states…] with a discrete state per
// row (SStateSet), plus the run's parameters, output step and comment (SDataSet).
//
// Rows may be appended by one thread (the simulation's worker) while others read rows
// 0 … rows.size()-1; see simulation/RowStorage.h. Everything else (Clear, Reset,
// Serialize, the members) belongs to the GUI thread.

#include "simulation/RowStorage.h"
#include "simulation/RunEvents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinovo {
class Archive;
class ArchiveReader;
class ArchiveWriter;
}

class SStateSet {
public:
    // Read-only, vector-like view of the rows: rows.size(), rows[j][column].
    class RowsView {
    public:
        explicit RowsView(const kinovo::RowStorage& storage) : storage(storage) {}
        std::size_t size() const noexcept { return storage.Size(); }
        bool empty() const noexcept { return size() == 0; }
        const double* operator[](std::size_t j) const noexcept { return storage.Row(j); }
        const double* back() const noexcept { return storage.Row(size() - 1); }
    private:
        const kinovo::RowStorage& storage;
    };
    // The discrete state of each row; always as long as `rows`.
    class DiscStatesView {
    public:
        explicit DiscStatesView(const kinovo::RowStorage& storage) : storage(storage) {}
        std::size_t size() const noexcept { return storage.Size(); }
        bool empty() const noexcept { return size() == 0; }
        int operator[](std::size_t j) const noexcept { return storage.DiscState(j); }
    private:
        const kinovo::RowStorage& storage;
    };

    SStateSet() = default;
    explicit SStateSet(int columnCount) : columnCount(columnCount) {}
    virtual ~SStateSet() = default;
    SStateSet(const SStateSet&) = delete;
    SStateSet& operator=(const SStateSet&) = delete;

    // Deletes every row and every event record.
    void Clear();

    // Appends one row of `columnCount` values. The row becomes visible to readers only
    // once it is complete. Safe while other threads read rows.
    void AppendRow(const double* values, int discState);
    // Appends [time, states[0] … states[columnCount-2]].
    void AppendRow(double time, const double* states, int discState);

    std::size_t AllocatedBytes() const { return storage.AllocatedBytes(); }

    // Replaces the discrete state of row j (j < rows.size()); for rows just read from a
    // file, before other threads read them.
    void SetDiscState(std::size_t j, int discState) { storage.SetDiscState(j, discState); }

protected:
    // Drops the rows from `count` on (count <= rows.size()); not safe against readers.
    void TruncateRows(std::size_t count);
    // The values per stored row: the storage's width while rows exist, else columnCount.
    int RowWidth() const;

private:
    void PrepareStorage();
    kinovo::RowStorage storage;
    kinovo::RowStorage diagnostics;  // per row its Diagnostics, packed (see DataSet.cpp)

public:
    RowsView rows{storage};
    DiscStatesView discStates{storage};
    // Where the runs that wrote the rows had their events (see simulation/RunEvents.h).
    SRunEvents events;

    // What the solver did for each row, kept in memory only: appended by the worker
    // right after the row, safe to read while it appends. Rows without (the first row,
    // rows read from files) have none.
    struct Diagnostics {
        double stepSize = 0.0;  // the last accepted step before the row
        int order = 0;          // the method's order there (0: the method has none)
        long acceptedSteps = 0;  // since the row before (each held at 2^20 - 1)
        long rejectedSteps = 0;
        long rhsEvaluations = 0;
    };
    void AppendDiagnostics(std::size_t row, const Diagnostics& values);
    std::optional<Diagnostics> RowDiagnostics(std::size_t row) const;
    // Values per row = number of states + 1. Change it only while there are no rows.
    int columnCount = 0;
};

class SDataSet : public SStateSet {
public:
    // No rows, no parameters, columnCount 0; comment = current local time.
    SDataSet();
    // No rows, `paramCount` parameters all 0; comment = current local time.
    SDataSet(int paramCount, int columnCount);
    ~SDataSet() override;

    // Clear, then row 0 := the first columnCount values of `state` with `discState`;
    // params := a copy of `params`; dt := dt; startDiscState := discState.
    // Throws std::invalid_argument when `state` holds fewer than columnCount values.
    void Reset(double dt, std::span<const double> params, std::span<const double> state, int discState);

    // comment := text; without text, the current local time as "%Y-%m-%d %H:%M:%S".
    void SetComment(std::string_view text);
    void SetComment();

    // Reads or writes the binary DataSet record. Reading replaces the parameters and
    // appends the rows (discrete state 0); it throws kinovo::ArchiveError on input that
    // is truncated or whose counts do not fit, and then leaves the DataSet unchanged.
    void Serialize(kinovo::Archive& archive);

    std::vector<double> params;
    std::string comment;
    double dt = 0;
    int startDiscState = 0;

private:
    void StoreRecord(kinovo::ArchiveWriter& writer) const;
    void LoadRecord(kinovo::ArchiveReader& reader);
    void AppendRecordRows(kinovo::ArchiveReader& reader, std::int32_t rowCount);
};

namespace kinovo {

using DataSetList = std::vector<std::unique_ptr<SDataSet>>;

// Reads or writes a list of DataSets: an int32 count, then that many records. A read
// replaces the whole list; when the input is bad it throws kinovo::ArchiveError and
// leaves `list` as it was.
void SerializeDataSetList(Archive& archive, DataSetList& list);

// The discrete states of the rows of a DataSet list (which the DataSet record leaves
// out), as a file's extension block: per DataSet, its startDiscState, its row count and
// that many int32 states. Reading gives the rows of `list` the stored states; it throws
// kinovo::ArchiveError, changing nothing, when the block does not fit the list.
void WriteDiscStates(ArchiveWriter& writer, const DataSetList& list);
void ReadDiscStates(ArchiveReader& reader, DataSetList& list);

// The event records of a DataSet list, as a file's extension block: per DataSet, the
// record count and per record its row (int32), time (float64), event, mode before, mode
// after and kind (int32 each; kind 0 event, 1 guard, 2 failure). Reading gives `list` the
// stored records; it throws kinovo::ArchiveError, changing nothing, when they do not fit.
void WriteRunEvents(ArchiveWriter& writer, const DataSetList& list);
void ReadRunEvents(ArchiveReader& reader, DataSetList& list);

// Whether the discrete state must be kept with the rows: the model has events, or some
// row is in another mode than 0.
bool CarriesDiscState(const SStateSet& rows, bool modelHasEvents);

// The output step the rows were written with: their time span over their intervals.
// A run whose end time is off its output grid ends with a row at that time, less than
// `dt` after the row before; that last interval is left out, so the end row changes
// neither `dt` nor this spacing. 0 with fewer than two rows or no usable spacing.
double RowSpacing(const SDataSet& dataSet);

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string LocalTimeStamp();

} // namespace kinovo
