/*
 * Holds the rows of simulation runs with their diagnostics and events, and moves them to and from
 * the binary archive. A DataSet's own record carries parameters, rows, dt and comment; discrete
 * states and events travel in separate blocks for the whole list. Those blocks are matched to the
 * DataSets by position and row count, so SerializeDataSetList has to load the list before
 * ReadDiscStates and ReadRunEvents run. The loading functions check what they read before they
 * replace existing data, or undo their changes, so a damaged archive raises an ArchiveError and
 * leaves the target as it was.
 */
#include "simulation/DataSet.h"

#include "simulation/Archive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace {

// paramCount, rowCount, columnCount, dt and a one-byte empty comment.
constexpr std::uint64_t kSmallestRecordBytes = 4 + 4 + 4 + 8 + 1;

// The archive stores counts as int32. A count above 2147483647 throws here instead of wrapping to
// a negative number that no reader would accept.
std::int32_t CountForArchive(std::size_t count, const char* what)
{
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw kinovo::ArchiveError(std::string("DataSet has too many ") + what + " to store");
    return static_cast<std::int32_t>(count);
}

// Shifts the bits out lowest byte first, so the result is little-endian whatever the byte order of
// the machine. 1.0 has the bits 0x3FF0000000000000 and becomes six zero bytes, then F0 and 3F.
// `bytes` must have room for 8 * width.
void EncodeRow(const double* row, std::size_t width, unsigned char* bytes)
{
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(row[i]);
        for (int b = 0; b < 8; ++b)
            bytes[8 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
}

void DecodeRow(const unsigned char* bytes, std::size_t width, double* row)
{
    for (std::size_t i = 0; i < width; ++i) {
        std::uint64_t bits = 0;
        // The byte is widened to 64 bits before the shift; as a plain int it could not be shifted
        // by up to 56.
        for (int b = 0; b < 8; ++b)
            bits |= std::uint64_t{bytes[8 * i + b]} << (8 * b);
        row[i] = std::bit_cast<double>(bits);
    }
}

} // namespace

namespace kinovo {

std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills a struct of this call, unlike localtime, whose result is shared between callers. The
    // text has 19 characters and fits the buffer.
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

void SerializeDataSetList(Archive& archive, DataSetList& list)
{
    if (archive.IsStoring()) {
        archive.Writer().WriteInt32(CountForArchive(list.size(), "DataSets"));
        for (auto& dataSet : list)
            dataSet->Serialize(archive);
        return;
    }
    ArchiveReader& reader = archive.Reader();
    // No record is shorter than 21 bytes, which bounds a false count before reserve allocates for
    // it: with 2100 bytes left, at most 100 DataSets are accepted.
    const std::int32_t count = reader.ReadCount("DataSet count", kSmallestRecordBytes);
    // Loaded aside and swapped in at the end, so an exception in the middle leaves the caller's
    // list untouched.
    DataSetList loaded;
    loaded.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto dataSet = std::make_unique<SDataSet>();
        dataSet->Serialize(archive);
        loaded.push_back(std::move(dataSet));
    }
    list.swap(loaded);
}

// For each DataSet: the start state, the row count, then one state per row. The row count is
// redundant with the record and lets ReadDiscStates notice a block that belongs to other data.
void WriteDiscStates(ArchiveWriter& writer, const DataSetList& list)
{
    writer.WriteInt32(CountForArchive(list.size(), "DataSets"));
    for (const auto& dataSet : list) {
        writer.WriteInt32(dataSet->startDiscState);
        const std::size_t rowCount = dataSet->rows.size();
        writer.WriteInt32(CountForArchive(rowCount, "rows"));
        for (std::size_t j = 0; j < rowCount; ++j)
            writer.WriteInt32(dataSet->discStates[j]);
    }
}

void ReadDiscStates(ArchiveReader& reader, DataSetList& list)
{
    // 8 bytes is the least a DataSet takes in this block: its start state and its row count.
    const std::int32_t count = reader.ReadCount("DataSet count of the discrete states", 8);
    if (static_cast<std::size_t>(count) != list.size())
        throw ArchiveError("the discrete states are stored for " + std::to_string(count) + " DataSets, not " +
                           std::to_string(list.size()));
    // Everything is read and compared with the list first and applied in a second loop, so a
    // mismatch in a late DataSet does not leave the earlier ones changed.
    std::vector<std::pair<int, std::vector<std::int32_t>>> stored(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        stored[i].first = reader.ReadInt32();
        const std::int32_t rowCount = reader.ReadCount("row count of the discrete states", 4);
        if (static_cast<std::size_t>(rowCount) != list[i]->rows.size())
            throw ArchiveError("the discrete states of DataSet " + std::to_string(i + 1) + " are stored for " +
                               std::to_string(rowCount) + " rows, not " + std::to_string(list[i]->rows.size()));
        stored[i].second.resize(static_cast<std::size_t>(rowCount));
        for (std::int32_t& state : stored[i].second)
            state = reader.ReadInt32();
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->startDiscState = stored[i].first;
        for (std::size_t j = 0; j < stored[i].second.size(); ++j)
            list[i]->SetDiscState(j, stored[i].second[j]);
    }
}

// Writes 28 bytes per event after each DataSet's event count. The order of the fields must match
// ReadRunEvents, which has no tags to go by.
void WriteRunEvents(ArchiveWriter& writer, const DataSetList& list)
{
    writer.WriteInt32(CountForArchive(list.size(), "DataSets"));
    for (const auto& dataSet : list) {
        const std::vector<SRunEvent> records = dataSet->events.Records();
        writer.WriteInt32(CountForArchive(records.size(), "events"));
        for (const SRunEvent& record : records) {
            writer.WriteInt32(CountForArchive(record.row, "rows"));
            writer.WriteFloat64(record.time);
            writer.WriteInt32(record.event);
            writer.WriteInt32(record.modeBefore);
            writer.WriteInt32(record.modeAfter);
            writer.WriteInt32(static_cast<std::int32_t>(record.kind));
        }
    }
}

void ReadRunEvents(ArchiveReader& reader, DataSetList& list)
{
    // The row, the time, and four int32 fields: event, mode before, mode after and kind.
    constexpr std::uint64_t recordBytes = 4 + 8 + 4 * 4;
    const std::int32_t count = reader.ReadCount("DataSet count of the events", 4);
    if (static_cast<std::size_t>(count) != list.size())
        throw ArchiveError("the events are stored for " + std::to_string(count) + " DataSets, not " +
                           std::to_string(list.size()));
    std::vector<std::vector<SRunEvent>> stored(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t records = reader.ReadCount("event count", recordBytes);
        stored[i].resize(static_cast<std::size_t>(records));
        for (SRunEvent& record : stored[i]) {
            // Used for its refusal of negative values, which would turn into huge row numbers in
            // the cast. With an element size of 0 there is nothing that has to fit in the bytes
            // left.
            record.row = static_cast<std::size_t>(reader.ReadCount("event row", 0));
            record.time = reader.ReadFloat64();
            record.event = reader.ReadInt32();
            record.modeBefore = reader.ReadInt32();
            record.modeAfter = reader.ReadInt32();
            const std::int32_t kind = reader.ReadInt32();
            // Checked before the cast so that no value outside the enumeration gets in. The test
            // takes Failure as the highest kind, so a kind added after it has to move this bound.
            if (kind < 0 || kind > static_cast<std::int32_t>(SRunEventKind::Failure))
                throw ArchiveError("event kind " + std::to_string(kind) + " is not known");
            record.kind = static_cast<SRunEventKind>(kind);
        }
        // Compared with the rows already loaded, before the records reach the DataSet.
        if (!EventRecordsFit(stored[i], list[i]->rows.size()))
            throw ArchiveError("the events of DataSet " + std::to_string(i + 1) + " do not fit its " +
                               std::to_string(list[i]->rows.size()) + " rows");
    }
    // Reached once the events of every DataSet have passed, so the list takes all of them or none.
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->events.Assign(std::move(stored[i]));
}

// Tells whether the discrete states are worth showing or storing: yes for a model with events even
// if every row is 0, otherwise as soon as one row differs from 0.
bool CarriesDiscState(const SStateSet& rows, bool modelHasEvents)
{
    if (modelHasEvents)
        return true;
    for (std::size_t j = 0; j < rows.rows.size(); ++j) {
        if (rows.discStates[j] != 0)
            return true;
    }
    return false;
}

// The mean time between rows, or 0 when there is no usable one: fewer than two rows, or a span
// that is not positive or not finite.
double RowSpacing(const SDataSet& dataSet)
{
    std::size_t count = dataSet.rows.size();
    if (count < 2)
        return 0.0;
    const auto time = [&](std::size_t j) { return dataSet.rows[j][0]; };
    const double lastInterval = time(count - 1) - time(count - 2);
    // A run can end between two output times, and its short last interval would pull the mean
    // down. With dt 0.1 and times 0, 0.1, 0.2, 0.25 the last row is left out and the spacing is
    // 0.2 / 2 = 0.1. The factor keeps rounding errors from passing for a short interval, and three
    // rows are required so that two remain.
    if (count >= 3 && dataSet.dt > 0.0 && lastInterval < dataSet.dt * (1.0 - 1e-9))
        --count;
    const double spacing = (time(count - 1) - time(0)) / static_cast<double>(count - 1);
    return spacing > 0.0 && std::isfinite(spacing) ? spacing : 0.0;
}

} // namespace kinovo

// Diagnostics and events refer to rows by number, so they have to go together with the rows.
void SStateSet::Clear()
{
    storage.Clear();
    diagnostics.Clear();
    events.Clear();
}

namespace {

// A row's diagnostics in two values, 16 bytes: the step size (NaN for a row without), and
// the order and the three counts packed into the bits of the second, 4 + 3 x 20 bits, the
// counts held at 2^20 - 1 (a million steps between two rows). Compact because a run that
// writes a row per step pays for every byte.
constexpr int kDiagnosticsWidth = 2;
constexpr unsigned kCountBits = 20;
constexpr std::uint64_t kCountMask = (std::uint64_t{1} << kCountBits) - 1;

// Negative counts become 0 and large ones stop at 1048575. Without the limit a count would spill
// into the bits of its neighbour in Packed.
std::uint64_t Saturated(long count)
{
    return count <= 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(count), kCountMask);
}

// From the lowest bit: order in 0-3, accepted steps in 4-23, rejected in 24-43, evaluations in
// 44-63. RowDiagnostics unpacks with the same shifts, so the two change together. The double is a
// mere container whose pattern may even be a NaN; it may be copied but not computed with.
double Packed(const SStateSet::Diagnostics& values)
{
    const std::uint64_t bits = (std::uint64_t{static_cast<unsigned>(std::clamp(values.order, 0, 15))}) |
                               (Saturated(values.acceptedSteps) << 4) | (Saturated(values.rejectedSteps) << 24) |
                               (Saturated(values.rhsEvaluations) << 44);
    return std::bit_cast<double>(bits);
}

} // namespace

// Diagnostics may come for some rows and not for others, yet entry i must describe row i. With 3
// entries present and row 5 given, rows 3 and 4 get blanks first. A row that already has an entry
// keeps it, and the new values are dropped.
void SStateSet::AppendDiagnostics(std::size_t row, const Diagnostics& values)
{
    if (diagnostics.Width() != kDiagnosticsWidth)
        diagnostics.SetWidth(kDiagnosticsWidth);
    if (diagnostics.Size() > row)
        return;
    if (diagnostics.Size() < row) {
        const double none[kDiagnosticsWidth] = {std::nan(""), 0.0};
        while (diagnostics.Size() < row)
            diagnostics.Append(none, 0);
    }
    const double entry[kDiagnosticsWidth] = {values.stepSize, Packed(values)};
    // The storage type keeps a discrete state with each row; diagnostics have none, so 0 is
    // passed.
    diagnostics.Append(entry, 0);
}

// Nothing for a row past the last entry or for a blank one. A count of 1048575 means that many or
// more, because Saturated stops there.
std::optional<SStateSet::Diagnostics> SStateSet::RowDiagnostics(std::size_t row) const
{
    if (row >= diagnostics.Size())
        return std::nullopt;
    const double* entry = diagnostics.Row(row);
    // Only the step size marks a blank. The packed value cannot serve for that, since ordinary
    // counts may form a NaN pattern.
    if (std::isnan(entry[0]))
        return std::nullopt;
    const auto bits = std::bit_cast<std::uint64_t>(entry[1]);
    return Diagnostics{entry[0], static_cast<int>(bits & 15), static_cast<long>((bits >> 4) & kCountMask),
                       static_cast<long>((bits >> 24) & kCountMask), static_cast<long>((bits >> 44) & kCountMask)};
}

// Brings the storage to the current columnCount before a row goes in, which can have changed since
// the last one, for instance in LoadRecord. Both AppendRow overloads depend on it.
void SStateSet::PrepareStorage()
{
    if (storage.Width() != columnCount)
        storage.SetWidth(columnCount);
}

void SStateSet::AppendRow(const double* values, int discState)
{
    PrepareStorage();
    storage.Append(values, discState);
}

void SStateSet::AppendRow(double time, const double* states, int discState)
{
    PrepareStorage();
    storage.Append(time, states, discState);
}

void SStateSet::TruncateRows(std::size_t count)
{
    storage.TruncateTo(count);
    // The diagnostics may cover fewer rows than there are, and then there is nothing to cut.
    if (diagnostics.Size() > count)
        diagnostics.TruncateTo(count);
    events.TruncateToRows(count);
}

// Once there are rows, the width they are stored with counts; columnCount is the answer for an
// empty set and sets the width of the first row.
int SStateSet::RowWidth() const
{
    return rows.empty() ? columnCount : storage.Width();
}

SDataSet::SDataSet() : comment(kinovo::LocalTimeStamp()) {}

SDataSet::SDataSet(int paramCount, int columnCount) : SStateSet(columnCount), comment(kinovo::LocalTimeStamp())
{
    if (paramCount < 0 || columnCount < 0)
        throw std::invalid_argument("SDataSet: negative parameter or column count");
    params.assign(static_cast<std::size_t>(paramCount), 0.0);
}

SDataSet::~SDataSet() = default;

void SDataSet::Reset(double newDt, std::span<const double> newParams, std::span<const double> stateVector,
                     int discState)
{
    // Tested before Clear, so a refused call leaves the old run in place. A longer vector is fine;
    // the first columnCount values are used.
    if (stateVector.size() < static_cast<std::size_t>(columnCount))
        throw std::invalid_argument("SDataSet::Reset: the state vector is shorter than a row");
    Clear();
    // assign may not read from the vector it fills, so `newParams` must not view this DataSet's
    // own params. Likewise `stateVector` must not point into its rows, which Clear has already
    // dropped.
    params.assign(newParams.begin(), newParams.end());
    dt = newDt;
    startDiscState = discState;
    AppendRow(stateVector.data(), discState);
}

void SDataSet::SetComment(std::string_view text)
{
    comment.assign(text);
}

void SDataSet::SetComment()
{
    comment = kinovo::LocalTimeStamp();
}

void SDataSet::Serialize(kinovo::Archive& archive)
{
    if (archive.IsStoring())
        StoreRecord(archive.Writer());
    else
        LoadRecord(archive.Reader());
}

// The discrete states and events are not part of this record; WriteDiscStates and WriteRunEvents
// store them. The width is written even without rows, so an empty DataSet keeps its column count.
void SDataSet::StoreRecord(kinovo::ArchiveWriter& writer) const
{
    writer.WriteInt32(CountForArchive(params.size(), "parameters"));
    for (double value : params)
        writer.WriteFloat64(value);
    const std::size_t rowCount = rows.size();
    const std::size_t width = static_cast<std::size_t>(RowWidth());
    writer.WriteInt32(CountForArchive(rowCount, "rows"));
    writer.WriteInt32(static_cast<std::int32_t>(width));
    writer.WriteFloat64(dt);
    writer.WriteString(comment);
    // One row's worth of bytes, reused for each row, so storing a long run needs no second copy of
    // it.
    std::vector<unsigned char> bytes(rowCount > 0 ? 8 * width : 0);
    for (std::size_t j = 0; j < rowCount; ++j) {
        EncodeRow(rows[j], width, bytes.data());
        writer.WriteBytes(bytes.data(), bytes.size());
    }
}

// Adds the record's rows to those already here, but replaces parameters, dt and comment. These are
// held in locals until the rows are in, so a failure leaves the DataSet with its former content.
void SDataSet::LoadRecord(kinovo::ArchiveReader& reader)
{
    const std::int32_t paramCount = reader.ReadCount("parameter count", 8);
    std::vector<double> newParams(static_cast<std::size_t>(paramCount), 0.0);
    for (double& value : newParams)
        value = reader.ReadFloat64();
    const std::uint64_t rowCountOffset = reader.Offset();
    // Whether the rows fit depends on the column count, which comes next, so this first check
    // stops negative values only. RequireAvailable completes it once the comment is read and the
    // rows are next.
    const std::int32_t rowCount = reader.ReadCount("row count", 0);
    const std::int32_t width = reader.ReadCount("column count", 0);
    // Rows of no columns take no bytes, so any number of them would pass the check for available
    // input and then be appended one by one.
    if (rowCount > 0 && width == 0) {
        throw kinovo::ArchiveError("Archive DataSet record at byte " + std::to_string(rowCountOffset) + " has " +
                                   std::to_string(rowCount) + " rows of no columns");
    }
    const double newDt = reader.ReadFloat64();
    std::string newComment = reader.ReadString();
    reader.RequireAvailable("row count", static_cast<std::uint64_t>(rowCount), 8 * static_cast<std::uint64_t>(width));
    if (rowCount > 0 && !rows.empty() && RowWidth() != width) {
        throw kinovo::ArchiveError("Archive DataSet record of " + std::to_string(width) +
                                   " columns cannot extend a DataSet of " + std::to_string(RowWidth()) + " columns");
    }

    const std::size_t rowsBefore = rows.size();
    const int columnCountBefore = columnCount;
    // A record without rows does not change the column count of a DataSet that has some, since its
    // width says nothing about them.
    if (rowCount > 0 || rows.empty())
        columnCount = width;
    try {
        AppendRecordRows(reader, rowCount);
    } catch (...) {
        // Removes the rows appended before the failure, then restores the column count, and passes
        // the exception on.
        TruncateRows(rowsBefore);
        columnCount = columnCountBefore;
        throw;
    }
    // The steps that can fail lie behind, so the rest of the record is taken over by moves.
    params = std::move(newParams);
    dt = newDt;
    comment = std::move(newComment);
}

// Reads row by row through one buffer and appends as it goes. It relies on LoadRecord to have set
// columnCount to the record's width and to undo a partial load.
void SDataSet::AppendRecordRows(kinovo::ArchiveReader& reader, std::int32_t rowCount)
{
    // Sized only when there are rows, which the caller has shown to fit in the input;
    // a record without rows may name any column count.
    const std::size_t rowWidth = rowCount > 0 ? static_cast<std::size_t>(columnCount) : 0;
    std::vector<unsigned char> bytes(8 * rowWidth);
    std::vector<double> row(rowWidth);
    for (std::int32_t j = 0; j < rowCount; ++j) {
        reader.ReadBytes(bytes.data(), bytes.size());
        DecodeRow(bytes.data(), row.size(), row.data());
        // The record has no discrete states, so rows start with 0 until ReadDiscStates sets them.
        AppendRow(row.data(), 0);
    }
}
