/*
 * Writes the HDF5 result files of a run or a sweep and reads their root data back. An H5ResultFile
 * starts with the root attributes, then takes run groups, either computed by WriteRun or copied by
 * CopyRun, then the summary, and Close reports whether the file reached the disk. Within WriteRun,
 * WriteResult walks the rows of a DataSet into a RunGroupWriter, which buffers them and passes
 * slabs to one MatrixWriter per dataset. Helpers report failure through their return value, and
 * the public methods turn that into a message. ReadResultFile goes the other way but takes just
 * the root: attributes, run indices and summary, not the rows of the runs.
 */
#include "results/H5Results.h"

#include "simulation/DataSet.h"
#include "simulation/ResultWriter.h"
#include "simulation/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

namespace kinovo::results {
namespace {

// Serves both as the chunk height of the datasets and as the number of rows RunGroupWriter gathers
// before a flush. Keeping the two equal makes a flush cover whole chunks, so a compressed chunk is
// not read back and packed again for a few more rows.
constexpr hsize_t kChunkRows = 4096;

// HDF5 prints its error stack to standard error by default; the messages here say what
// failed instead.
void QuietErrors()
{
    // The constructor and ReadResultFile both come through here, so the setting is made once and
    // later calls do nothing.
    static std::once_flag once;
    std::call_once(once, [] { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); });
}

// The type of string attributes: variable length, UTF-8. Datasets of strings use FixedStringType
// instead.
H5Handle StringType()
{
    H5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.Get(), H5T_VARIABLE);
    H5Tset_cset(type.Get(), H5T_CSET_UTF8);
    return type;
}

// The overloads below end here. H5Acreate2 refuses a name the object already has, so an attribute
// can be written once per object. The validity test stands before H5Awrite so that a failed
// creation is reported without using its handle.
bool WriteAttribute(hid_t object, const char* name, hid_t type, const void* value)
{
    H5Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    H5Handle attribute(H5Acreate2(object, name, type, space.Get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute.Valid() && H5Awrite(attribute.Get(), type, value) >= 0;
}

bool WriteAttribute(hid_t object, const char* name, const std::string& value)
{
    const H5Handle type = StringType();
    // For a variable-length string HDF5 expects the address of a char pointer, not the characters
    // themselves, hence the extra variable and `&text`.
    const char* text = value.c_str();
    return WriteAttribute(object, name, type.Get(), &text);
}

bool WriteAttribute(hid_t object, const char* name, double value)
{
    return WriteAttribute(object, name, H5T_NATIVE_DOUBLE, &value);
}

bool WriteAttribute(hid_t object, const char* name, long value)
{
    // The width of long differs between platforms. Widening to long long gives the attribute the
    // same 64-bit type everywhere, and ReadLongAttribute reads it through the same type.
    const long long wide = value;
    return WriteAttribute(object, name, H5T_NATIVE_LLONG, &wide);
}

// False when the attribute is absent, unreadable or a null string; `value` then keeps what it
// held. H5Aexists returns a negative number on an error and 0 for absence, so `<= 0` covers both.
bool ReadStringAttribute(hid_t object, const char* name, std::string& value)
{
    if (H5Aexists(object, name) <= 0) {
        return false;
    }
    H5Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    const H5Handle type = StringType();
    char* text = nullptr;
    if (!attribute.Valid() || H5Aread(attribute.Get(), type.Get(), &text) < 0 || text == nullptr) {
        return false;
    }
    value = text;
    // HDF5 allocated this text while reading, so it has to go back through the library's own
    // release function once it is copied.
    H5free_memory(text);
    return true;
}

// Like ReadStringAttribute, leaves `value` alone when it returns false, so a default set by the
// caller survives.
bool ReadLongAttribute(hid_t object, const char* name, long& value)
{
    if (H5Aexists(object, name) <= 0) {
        return false;
    }
    H5Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    long long wide = 0;
    if (!attribute.Valid() || H5Aread(attribute.Get(), H5T_NATIVE_LLONG, &wide) < 0) {
        return false;
    }
    value = static_cast<long>(wide);
    return true;
}

// Fixed-length strings, padded with NULs: Octave's load reads them as a char matrix, which
// it cannot do with variable-length ones; h5py and MATLAB read both. Names are ASCII here
// (the expressions' identifiers and the summary's words).
H5Handle FixedStringType(std::size_t length)
{
    // HDF5 accepts no string type of size 0, so a list of empty strings still gets one byte per
    // entry.
    H5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.Get(), std::max<std::size_t>(length, 1));
    H5Tset_strpad(type.Get(), H5T_STR_NULLPAD);
    H5Tset_cset(type.Get(), H5T_CSET_ASCII);  // Octave converts from ASCII only
    return type;
}

// Packs the strings into one block, each padded to the length of the longest. {"a", "bcd"} gives
// length 3 and the six bytes a, NUL, NUL, b, c, d. The longest entry fills its slot without a
// terminator, which the NULLPAD type allows. An empty list still creates its dataset, with extent
// 0, so that a reader finds the name.
bool WriteStrings(hid_t parent, const char* name, const std::vector<std::string>& values)
{
    std::size_t length = 1;
    for (const std::string& value : values) {
        length = std::max(length, value.size());
    }
    std::string packed(values.size() * length, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Replaces exactly as many bytes as the value has, so the block keeps its size and the
        // later slots stay where they are.
        packed.replace(i * length, values[i].size(), values[i]);
    }
    const hsize_t count = values.size();
    H5Handle space(H5Screate_simple(1, &count, nullptr), H5Sclose);
    const H5Handle type = FixedStringType(length);
    H5Handle dataset(H5Dcreate2(parent, name, type.Get(), space.Get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                     H5Dclose);
    return dataset.Valid() &&
           (values.empty() || H5Dwrite(dataset.Get(), type.Get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, packed.data()) >= 0);
}

// The counterpart of WriteStrings. Accepts a one-dimensional dataset of fixed-length strings;
// another rank, another class or variable-length strings give false. `values` is replaced after
// the read has succeeded, not before.
bool ReadStrings(hid_t parent, const char* name, std::vector<std::string>& values)
{
    if (H5Lexists(parent, name, H5P_DEFAULT) <= 0) {
        return false;
    }
    H5Handle dataset(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    H5Handle space(H5Dget_space(dataset.Get()), H5Sclose);
    H5Handle stored(H5Dget_type(dataset.Get()), H5Tclose);
    if (!dataset.Valid() || H5Sget_simple_extent_ndims(space.Get()) != 1 ||
        H5Tget_class(stored.Get()) != H5T_STRING || H5Tis_variable_str(stored.Get()) != 0) {
        return false;
    }
    hsize_t count = 0;
    H5Sget_simple_extent_dims(space.Get(), &count, nullptr);
    const std::size_t length = H5Tget_size(stored.Get());
    // The memory type takes the stored length, so entry i lies at byte i * length of the block, as
    // WriteStrings laid it out.
    const H5Handle type = FixedStringType(length);
    std::string packed(count * length, '\0');
    if (count > 0 && H5Dread(dataset.Get(), type.Get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, packed.data()) < 0) {
        return false;
    }
    values.clear();
    for (hsize_t i = 0; i < count; ++i) {
        std::string value = packed.substr(i * length, length);
        // Cuts at the first NUL, which removes the padding. An entry that fills its slot has none,
        // so find returns the end and nothing is erased.
        value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
        values.push_back(std::move(value));
    }
    return true;
}

// A matrix of `rows` x `columns` (a vector when `columns` is 0), chunked by rows and
// compressed; written in slabs of whole rows.
class MatrixWriter {
public:
    // Creates the dataset at its final size, so the number of rows must be known beforehand.
    // `type` is kept as a plain id without ownership and has to stay valid as long as the writer
    // is used; the predefined native types do.
    MatrixWriter(hid_t parent, const char* name, hid_t type, hsize_t rows, hsize_t columns)
        : rows(rows), columns(columns), type(type)
    {
        const int rank = columns == 0 ? 1 : 2;
        const hsize_t dims[2] = {rows, columns};
        H5Handle space(H5Screate_simple(rank, dims, nullptr), H5Sclose);
        H5Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        // A chunk needs positive dimensions and may not exceed a fixed extent. An empty matrix is
        // therefore left unchunked, and a short one gets chunks of its own height: 10000 x 7 is
        // cut into 4096 x 7, but 100 x 7 into 100 x 7.
        if (rows > 0 && (columns > 0 || rank == 1)) {
            const hsize_t chunk[2] = {std::min(rows, kChunkRows), std::max<hsize_t>(columns, 1)};
            H5Pset_chunk(create.Get(), rank, chunk);
            // Filters run in the order they are added. Shuffle has to precede deflate: it brings
            // bytes of equal significance together, which makes runs of similar doubles compress
            // better. Level 1 is deflate's fastest.
            H5Pset_shuffle(create.Get());
            H5Pset_deflate(create.Get(), 1);
        }
        dataset = H5Handle(H5Dcreate2(parent, name, type, space.Get(), H5P_DEFAULT, create.Get(), H5P_DEFAULT),
                           H5Dclose);
    }

    bool Valid() const { return dataset.Valid(); }

    // `count` whole rows at `first`: `columns` values each, one for a vector.
    bool Write(hsize_t first, hsize_t count, const void* values) const
    {
        // Nothing to write counts as success, so callers may pass the data() of an empty vector,
        // which can be null.
        if (count == 0) {
            return true;
        }
        // For a vector the rank is 1 and HDF5 looks at the first entry of `start` and `size`
        // alone; the second, 0 columns, is not used.
        const int rank = columns == 0 ? 1 : 2;
        const hsize_t start[2] = {first, 0};
        const hsize_t size[2] = {count, columns};
        H5Handle file(H5Dget_space(dataset.Get()), H5Sclose);
        H5Handle memory(H5Screate_simple(rank, size, nullptr), H5Sclose);
        // Selects rows first to first + count - 1 in the file, while the memory space is just the
        // slab, so `values` starts at the slab's first row and not at the dataset's. With first
        // 8192 and count 1808 this fills rows 8192 to 9999.
        return H5Sselect_hyperslab(file.Get(), H5S_SELECT_SET, start, nullptr, size, nullptr) >= 0 &&
               H5Dwrite(dataset.Get(), type, memory.Get(), file.Get(), H5P_DEFAULT, values) >= 0;
    }

private:
    hsize_t rows;
    hsize_t columns;
    hid_t type;
    H5Handle dataset;
};

// The walk's writer: rows gathered a chunk at a time into t, y, disc_state and, with
// outputs, the input signals and animation variables computed at each row.
class RunGroupWriter final : public ResultWriter {
public:
    // Both are borrowed and must outlive the writer. A null `outputsOf` means that input signals
    // and animation variables are neither computed nor written.
    RunGroupWriter(hid_t group, SSimulation* outputsOf) : group(group), simulation(outputsOf) {}

    void Begin(const ResultHeader& header) override
    {
        // The datasets are created with this row count, and Row and End measure against it: it
        // triggers the last flush and decides whether the run is complete.
        rows = header.rowCount;
        // The first name belongs to the time, which goes to `t` and not to `y`. Four names thus
        // mean three states, and `names` lists those three.
        states = header.stateNames.size() > 0 ? header.stateNames.size() - 1 : 0;
        ok = WriteStrings(group, "names", {header.stateNames.begin() + (header.stateNames.empty() ? 0 : 1),
                                           header.stateNames.end()}) &&
             WriteStrings(group, "param_names", header.paramNames);
        ok = ok && WriteVector("params", header.params);
        time = std::make_unique<MatrixWriter>(group, "t", H5T_NATIVE_DOUBLE, rows, 0);
        y = std::make_unique<MatrixWriter>(group, "y", H5T_NATIVE_DOUBLE, rows, states);
        modes = std::make_unique<MatrixWriter>(group, "disc_state", H5T_NATIVE_INT, rows, 0);
        ok = ok && time->Valid() && y->Valid() && modes->Valid();
        if (simulation != nullptr) {
            ok = ok && WriteStrings(group, "insignal_names", simulation->insigNames) &&
                 WriteStrings(group, "anim_names", simulation->animNames);
            insignals = std::make_unique<MatrixWriter>(group, "insignals", H5T_NATIVE_DOUBLE, rows,
                                                       simulation->insigNames.size());
            anims = std::make_unique<MatrixWriter>(group, "anims", H5T_NATIVE_DOUBLE, rows,
                                                   simulation->animNames.size());
            ok = ok && insignals->Valid() && anims->Valid();
        }
    }

    void Row(std::size_t j, const double* values, int discState) override
    {
        // After a failure the remaining rows are ignored, and End reports it. `ok` starts out
        // false, so rows are also ignored until Begin has succeeded.
        if (!ok) {
            return;
        }
        // values[0] is the time, so the states begin at values + 1, here and in yBuffer.
        if (j == 0) {
            ok = WriteVector("initial_states", std::vector<double>(values + 1, values + 1 + states));
        }
        timeBuffer.push_back(values[0]);
        yBuffer.insert(yBuffer.end(), values + 1, values + 1 + states);
        modeBuffer.push_back(discState);
        if (simulation != nullptr) {
            // The index must be set before ComputeOutputs, so that the signals belong to row j.
            // Afterwards the simulation is left at the last row walked.
            simulation->SetTimeIndex(static_cast<int>(j));
            simulation->ComputeOutputs();
            // Takes as many values as there are names, because that is the width `insignals` was
            // created with; the vector itself may be longer. The same holds for `anim` below.
            insignalBuffer.insert(insignalBuffer.end(), simulation->insig.begin(),
                                  simulation->insig.begin() + static_cast<long>(simulation->insigNames.size()));
            animBuffer.insert(animBuffer.end(), simulation->anim.begin(),
                              simulation->anim.begin() + static_cast<long>(simulation->animNames.size()));
        }
        // Flushes a full chunk, and at the last row whatever is left. For 10000 rows that happens
        // after j = 4095, 8191 and 9999, with 4096, 4096 and 1808 rows.
        if (timeBuffer.size() == kChunkRows || j + 1 == rows) {
            Flush();
        }
    }

    // A walk that delivered fewer or more rows than the header announced fails here: rows remain
    // in the buffer, or `written` falls short.
    bool End() override { return ok && timeBuffer.empty() && written == rows; }

private:
    // Writes a small dataset in one go; the 0 columns ask MatrixWriter for a vector. An empty
    // vector still leaves a dataset of extent 0.
    bool WriteVector(const char* name, const std::vector<double>& values)
    {
        MatrixWriter writer(group, name, H5T_NATIVE_DOUBLE, values.size(), 0);
        return writer.Valid() && writer.Write(0, values.size(), values.data());
    }

    void Flush()
    {
        const hsize_t count = timeBuffer.size();
        // With no states yBuffer is empty, but a MatrixWriter of 0 columns is a vector and would
        // read `count` values from it. The test on `states` prevents that, and the tests for empty
        // name lists below do the same for the outputs.
        ok = time->Write(written, count, timeBuffer.data()) && (states == 0 || y->Write(written, count, yBuffer.data())) &&
             modes->Write(written, count, modeBuffer.data());
        if (ok && simulation != nullptr) {
            ok = (simulation->insigNames.empty() || insignals->Write(written, count, insignalBuffer.data())) &&
                 (simulation->animNames.empty() || anims->Write(written, count, animBuffer.data()));
        }
        // Advances even after a failed write; `ok` is false by then and keeps further rows out.
        // clear() keeps the capacity, so the next chunk fills the same memory.
        written += count;
        timeBuffer.clear();
        yBuffer.clear();
        modeBuffer.clear();
        insignalBuffer.clear();
        animBuffer.clear();
    }

    hid_t group;
    SSimulation* simulation;
    hsize_t rows = 0;
    hsize_t states = 0;
    hsize_t written = 0;
    bool ok = false;
    std::unique_ptr<MatrixWriter> time, y, modes, insignals, anims;
    // Rows not yet written, stored row after row: yBuffer holds `states` values for each entry of
    // timeBuffer. All buffers are filled and emptied together.
    std::vector<double> timeBuffer, yBuffer, insignalBuffer, animBuffer;
    std::vector<int> modeBuffer;
};

// The run's events: a matrix of row, time, event (the model's number; 0 for the ends by
// the guard or a failure), mode before and after, with the columns named and each
// record's kind ("event", "guard", "failure").
bool WriteEvents(hid_t group, const SRunEvents& events)
{
    // The matrix and the kinds are built from one list in one pass, so entry i of `event_kinds`
    // describes row i of `events`. A run without events still gets a 0 x 5 matrix and an empty
    // list of kinds.
    const std::vector<SRunEvent> records = events.Records();
    std::vector<double> matrix;
    std::vector<std::string> kinds;
    for (const SRunEvent& record : records) {
        matrix.insert(matrix.end(), {static_cast<double>(record.row), record.time, static_cast<double>(record.event),
                                     static_cast<double>(record.modeBefore), static_cast<double>(record.modeAfter)});
        kinds.emplace_back(record.kind == SRunEventKind::Event   ? "event"
                           : record.kind == SRunEventKind::Guard ? "guard"
                                                                 : "failure");
    }
    MatrixWriter writer(group, "events", H5T_NATIVE_DOUBLE, records.size(), 5);
    return writer.Valid() && writer.Write(0, records.size(), matrix.data()) &&
           WriteStrings(group, "event_columns", {"row", "time", "event", "mode_before", "mode_after"}) &&
           WriteStrings(group, "event_kinds", kinds);
}

// The attributes of the file are repeated on each run group, so a group still tells which
// simulation it came from after it is copied elsewhere. The count `events` can share its name with
// the matrix because HDF5 keeps attributes and links apart.
bool WriteRunAttributes(hid_t group, const RunRecord& run, const FileRecord& file, long rows)
{
    return WriteAttribute(group, "solver", run.solver) && WriteAttribute(group, "abstol", run.absTol) &&
           WriteAttribute(group, "reltol", run.relTol) && WriteAttribute(group, "dt", run.dt) &&
           WriteAttribute(group, "total_time", run.totalTime) && WriteAttribute(group, "end", run.end) &&
           WriteAttribute(group, "steps", run.steps) && WriteAttribute(group, "failed_steps", run.failedSteps) &&
           WriteAttribute(group, "rhs_evaluations", run.rhsEvaluations) &&
           WriteAttribute(group, "events", run.events) && WriteAttribute(group, "rows", rows) &&
           WriteAttribute(group, "run_time", run.runSeconds) && WriteAttribute(group, "simulation", file.simulation) &&
           WriteAttribute(group, "simulation_sha256", file.simulationSha256) &&
           WriteAttribute(group, "kinovo_version", file.version);
}

std::string H5Problem(const std::string& what)
{
    return what + " (HDF5)";
}

// A number only when strtod consumes the whole text: "1.5" passes, while "1.5s" stops at the s and
// gives nullopt, as does an empty text. "nan" and "inf" are numbers to strtod and pass.
std::optional<double> Number(const std::string& text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Seventeen significant digits bring a double back to exactly the same value when parsed. The
// price is longer text: 0.1 becomes 0.10000000000000001.
std::string NumberText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

// The padding is a minimum: 42 gives run_000042 and 1234567 gives run_1234567. Past six digits the
// order of names is therefore no longer the order of indices.
std::string RunGroupName(long index)
{
    char name[32];
    std::snprintf(name, sizeof name, "run_%06ld", index);
    return name;
}

H5ResultFile::H5ResultFile(const std::string& path, const FileRecord& record) : fileRecord(record)
{
    QuietErrors();
    file = H5Handle(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5Fclose);
    if (!file.Valid()) {
        return;
    }
    const hid_t root = file.Get();
    const bool written = WriteAttribute(root, "simulation", record.simulation) &&
                         WriteAttribute(root, "simulation_sha256", record.simulationSha256) &&
                         WriteAttribute(root, "kinovo_version", record.version) &&
                         WriteAttribute(root, "run_count", record.runCount) &&
                         WriteAttribute(root, "sweep", record.sweep) &&
                         WriteStrings(root, "swept_names", record.sweptNames);
    if (!written) {
        // A file without its full set of root attributes counts as not made: the handle is
        // dropped, Valid() turns false and Close reports the failure.
        file.Reset();
    }
}

bool H5ResultFile::WriteRun(long index, SSimulation& simulation, const SDataSet& dataSet, const RunRecord& run,
                            bool outputs, std::string& error)
{
    // Fails when the file already holds a group of this name, so an index can be written or copied
    // into a file once.
    H5Handle group(H5Gcreate2(file.Get(), RunGroupName(index).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                   H5Gclose);
    if (!group.Valid()) {
        error = H5Problem("cannot make the group " + RunGroupName(index));
        return false;
    }
    RunGroupWriter writer(group.Get(), outputs ? &simulation : nullptr);
    if (!WriteResult(simulation, dataSet, writer)) {
        error = H5Problem("cannot write the rows of " + RunGroupName(index));
        return false;
    }
    if (!WriteEvents(group.Get(), dataSet.events)) {
        error = H5Problem("cannot write the events of " + RunGroupName(index));
        return false;
    }
    // Written last, after the rows and events they describe. The root's record kept by the
    // constructor supplies the simulation's name, hash and version.
    if (!WriteRunAttributes(group.Get(), run, fileRecord, static_cast<long>(dataSet.rows.size()))) {
        error = H5Problem("cannot write the attributes of " + RunGroupName(index));
        return false;
    }
    return true;
}

// H5Ocopy takes the whole group along, its datasets and attributes included, under the same name.
// It fails when the source has no such run or this file already has one.
bool H5ResultFile::CopyRun(const std::string& fromPath, long index, std::string& error)
{
    H5Handle from(H5Fopen(fromPath.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    const std::string name = RunGroupName(index);
    if (!from.Valid() || H5Ocopy(from.Get(), name.c_str(), file.Get(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT) < 0) {
        error = H5Problem("cannot copy " + name + " from '" + fromPath + "'");
        return false;
    }
    return true;
}

bool H5ResultFile::WriteSummary(const std::vector<std::string>& columns,
                                const std::vector<std::vector<std::string>>& rows, std::string& error)
{
    // Cells start as NaN and are overwritten where the text is a number, so text cells and cells
    // that a short row lacks stay NaN.
    std::vector<double> matrix(rows.size() * columns.size(), NAN);
    std::vector<std::vector<std::string>> texts(columns.size());
    std::vector<bool> textual(columns.size(), false);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns.size() && c < rows[r].size(); ++c) {
            if (const std::optional<double> value = Number(rows[r][c])) {
                matrix[r * columns.size() + c] = *value;
            } else {
                // One text cell makes the whole column textual, and an empty cell counts as text.
                // A column with "3" and "none" keeps 3 and NaN in the matrix, and both texts go to
                // its string dataset. A cell missing from a short row does not have this effect.
                textual[c] = true;
            }
        }
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!textual[c]) {
            continue;
        }
        for (const std::vector<std::string>& row : rows) {
            // Adds an entry for every row, an empty one where the row is short, so that the index
            // in the string dataset equals the row of the matrix.
            texts[c].push_back(c < row.size() ? row[c] : "");
        }
        if (!WriteStrings(file.Get(), ("summary_" + columns[c]).c_str(), texts[c])) {
            error = H5Problem("cannot write the summary's " + columns[c]);
            return false;
        }
    }
    MatrixWriter writer(file.Get(), "summary", H5T_NATIVE_DOUBLE, rows.size(), columns.size());
    // `summary_columns` comes last because ReadResultFile takes its presence as the sign that
    // there is a summary.
    if (!writer.Valid() || !writer.Write(0, rows.size(), matrix.data()) ||
        !WriteStrings(file.Get(), "summary_columns", columns)) {
        error = H5Problem("cannot write the summary");
        return false;
    }
    return true;
}

bool H5ResultFile::Close(std::string& error)
{
    if (!file.Valid()) {
        error = H5Problem("cannot make the file");
        return false;
    }
    // Taken out of the handle because a destructor could not report a failed close. The close is
    // attempted even when the flush failed, so the id is given back either way.
    const hid_t id = file.Release();
    const bool flushed = H5Fflush(id, H5F_SCOPE_GLOBAL) >= 0;
    if (H5Fclose(id) < 0 || !flushed) {
        error = H5Problem("cannot complete the file");
        return false;
    }
    return true;
}

bool ReadResultFile(const std::string& path, ResultFileContents& contents, std::string& error)
{
    QuietErrors();
    if (H5Fis_hdf5(path.c_str()) <= 0) {
        error = "'" + path + "' is no HDF5 file";
        return false;
    }
    H5Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    const hid_t root = file.Get();
    FileRecord& record = contents.record;
    // These two attributes are what marks a result file. The ones read below are optional, and a
    // missing one leaves its field as the caller passed it.
    if (!file.Valid() || !ReadStringAttribute(root, "simulation_sha256", record.simulationSha256) ||
        !ReadLongAttribute(root, "run_count", record.runCount)) {
        error = "'" + path + "' is no result file of kinovo-run";
        return false;
    }
    ReadStringAttribute(root, "simulation", record.simulation);
    ReadStringAttribute(root, "kinovo_version", record.version);
    ReadStringAttribute(root, "sweep", record.sweep);
    ReadStrings(root, "swept_names", record.sweptNames);
    H5G_info_t info{};
    H5Gget_info(root, &info);
    contents.runs.clear();
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        char name[64] = {};
        if (H5Lget_name_by_idx(root, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, sizeof name, H5P_DEFAULT) < 0) {
            continue;
        }
        long index = 0;
        char tail = 0;
        // The extra %c catches anything after the digits, so exactly one conversion means the name
        // ends there. "run_000042" gives 1 and index 42, "run_42x" gives 2 and "summary" gives 0;
        // the last two are skipped.
        if (std::sscanf(name, "run_%ld%c", &index, &tail) == 1) {
            contents.runs.push_back(index);
        }
    }
    // The links come in name order, in which run_1000000 precedes run_999999, so the indices are
    // sorted as numbers.
    std::sort(contents.runs.begin(), contents.runs.end());
    contents.summaryColumns.clear();
    contents.summaryRows.clear();
    if (ReadStrings(root, "summary_columns", contents.summaryColumns)) {
        H5Handle summary(H5Dopen2(root, "summary", H5P_DEFAULT), H5Dclose);
        H5Handle space(H5Dget_space(summary.Get()), H5Sclose);
        // Stay 0 when the summary dataset cannot be opened, which leaves the matrix empty and
        // yields no rows.
        hsize_t dims[2] = {0, 0};
        H5Sget_simple_extent_dims(space.Get(), dims, nullptr);
        std::vector<double> matrix(dims[0] * dims[1]);
        if (!matrix.empty() &&
            H5Dread(summary.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, matrix.data()) < 0) {
            error = "the summary of '" + path + "' cannot be read";
            return false;
        }
        std::vector<std::vector<std::string>> texts(contents.summaryColumns.size());
        for (std::size_t c = 0; c < contents.summaryColumns.size(); ++c) {
            // The result is ignored on purpose: a numeric column has no such dataset, and its
            // empty list sends the loop below to the matrix.
            ReadStrings(root, ("summary_" + contents.summaryColumns[c]).c_str(), texts[c]);
        }
        for (hsize_t r = 0; r < dims[0]; ++r) {
            std::vector<std::string> row;
            for (hsize_t c = 0; c < dims[1]; ++c) {
                // The stored text wins over the matrix, which may hold NaN in that place. Numeric
                // cells are formatted anew, so a summary written with "0.1" comes back as
                // "0.10000000000000001".
                row.push_back(r < texts[c].size() ? texts[c][r] : NumberText(matrix[r * dims[1] + c]));
            }
            contents.summaryRows.push_back(std::move(row));
        }
    }
    return true;
}

} // namespace kinovo::results
