/*
 * Saves a DataSet as a MAT file and reads such a file back. WriteResult feeds a MatResultWriter,
 * which gathers the rows in a MatResult and passes it to WriteMatFile. That function checks the
 * sizes, writes to a temporary path inside ReplaceFileAtomically, then reads the file back and
 * compares it bit for bit. The state matrix is row after row in memory and column after column in
 * the file, so it is turned on both ways. Failures while writing are described in a MatFileError,
 * where outer steps add a text only if none is set.
 */
#include "document/MatFile.h"

#include "document/AtomicFile.h"
#include "document/MatioLibrary.h"
#include "simulation/ResultWriter.h"
#include "simulation/Simulation.h"

#include <cstring>
#include <filesystem>

namespace kinovo {
namespace {

// A macro rather than a function, so that __LINE__ names the place of the failure. The do/while
// makes it a single statement that needs its semicolon.
#define KINOVO_MAT_FAIL(err, message)                                                 \
    do {                                                                              \
        (err).sourceFile = std::filesystem::path(__FILE__).filename().string();       \
        (err).sourceLine = __LINE__;                                                  \
        (err).text = (message);                                                       \
    } while (false)

// Takes over `variable` and frees it whether or not the write succeeds. Null counts as a failed
// write, so the result of DoubleMatrix or TextCell can be passed in unchecked.
bool WriteVariable(const MatioLibrary& matio, mat_t* file, matvar_t* variable)
{
    if (variable == nullptr) {
        return false;
    }
    const bool written = matio.varWrite(file, variable, MAT_COMPRESSION_NONE) == 0;
    matio.varFree(variable);
    return written;
}

// `columnMajor` must outlive the write (matio does not copy it).
matvar_t* DoubleMatrix(const MatioLibrary& matio, const char* name, std::size_t rows, std::size_t columns,
                       std::vector<double>& columnMajor)
{
    std::size_t dims[2] = {rows, columns};
    // With MAT_F_DONT_COPY_DATA the matio variable points into the vector, and freeing the
    // variable leaves the vector's memory alone. An empty matrix has no data pointer.
    return matio.varCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, columnMajor.empty() ? nullptr : columnMajor.data(),
                           MAT_F_DONT_COPY_DATA);
}

// A 1 x n cell of character rows; `texts` must outlive the write.
matvar_t* TextCell(const MatioLibrary& matio, const char* name, const std::vector<std::string>& texts)
{
    std::size_t dims[2] = {1, texts.size()};
    // The cell starts without contents; the loop below sets one character variable per text.
    matvar_t* cell = matio.varCreate(name, MAT_C_CELL, MAT_T_CELL, 2, dims, nullptr, 0);
    if (cell == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::size_t textDims[2] = {1, texts[i].size()};
        // The cast is there because varCreate takes a non-const pointer. An empty text becomes a 1
        // x 0 variable without data.
        void* characters = texts[i].empty() ? nullptr : const_cast<char*>(texts[i].data());
        matvar_t* text = matio.varCreate(nullptr, MAT_C_CHAR, MAT_T_UTF8, 2, textDims, characters, MAT_F_DONT_COPY_DATA);
        if (text == nullptr) {
            // Freeing the cell also frees the texts already set in it; from varSetCell on they
            // belong to the cell.
            matio.varFree(cell);
            return nullptr;
        }
        matio.varSetCell(cell, static_cast<int>(i), text);
    }
    return cell;
}

// Accepts only a real, two-dimensional double matrix; on another kind the outputs keep their old
// values. The numbers are copied out before the variable, which owns them, is freed.
bool ReadDoubleMatrix(const MatioLibrary& matio, mat_t* file, const char* name, std::size_t& rows, std::size_t& columns,
                      std::vector<double>& columnMajor)
{
    matvar_t* variable = matio.varRead(file, name);
    if (variable == nullptr) {
        return false;
    }
    bool ok = variable->rank == 2 && variable->class_type == MAT_C_DOUBLE && variable->isComplex == 0;
    if (ok) {
        rows = variable->dims[0];
        columns = variable->dims[1];
        const std::size_t count = rows * columns;
        // A matrix without elements may come without data; one with elements must have it.
        ok = count == 0 || variable->data != nullptr;
        if (ok && count > 0) {
            const double* data = static_cast<const double*>(variable->data);
            columnMajor.assign(data, data + count);
        } else {
            columnMajor.clear();
        }
    }
    matio.varFree(variable);
    return ok;
}

// A character row as matio reads it back: 8-bit or 16-bit units.
bool TextOf(const matvar_t* text, std::string& out)
{
    // The null test also covers a cell element that varGetCell does not deliver.
    if (text == nullptr || text->class_type != MAT_C_CHAR || text->rank != 2) {
        return false;
    }
    const std::size_t length = text->dims[0] * text->dims[1];
    out.clear();
    if (length == 0) {
        return true;
    }
    if (text->data == nullptr) {
        return false;
    }
    if (text->data_type == MAT_T_UINT16 || text->data_type == MAT_T_UTF16) {
        const auto* units = static_cast<const std::uint16_t*>(text->data);
        for (std::size_t i = 0; i < length; ++i) {
            // Each 16-bit unit keeps its low 8 bits, so 0x0041 becomes 'A'.
            out.push_back(static_cast<char>(units[i]));
        }
        return true;
    }
    out.assign(static_cast<const char*>(text->data), length);
    return true;
}

bool ReadTextCell(const MatioLibrary& matio, mat_t* file, const char* name, std::vector<std::string>& texts)
{
    matvar_t* cell = matio.varRead(file, name);
    if (cell == nullptr) {
        return false;
    }
    bool ok = cell->class_type == MAT_C_CELL && cell->rank == 2;
    // A variable of the wrong kind counts as zero texts, so its dimensions are not used and
    // `texts` ends up empty.
    const std::size_t count = ok ? cell->dims[0] * cell->dims[1] : 0;
    texts.assign(count, std::string());
    for (std::size_t i = 0; ok && i < count; ++i) {
        // The elements belong to the cell and are not freed singly. The first unreadable one ends
        // the loop.
        ok = TextOf(matio.varGetCell(cell, static_cast<int>(i)), texts[i]);
    }
    matio.varFree(cell);
    return ok;
}

// A rows x columns matrix kept row after row, as MAT files keep it: column after column.
// The same call with rows and columns swapped turns it back.
std::vector<double> ToColumnMajor(const std::vector<double>& rowMajor, std::size_t rows, std::size_t columns)
{
    std::vector<double> columnMajor(rowMajor.size());
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) {
            // With 2 rows and 3 columns, 1 2 3 4 5 6 becomes 1 4 2 5 3 6: the 4 at i = 1, j = 0
            // moves from index 3 to index 1. The input must hold rows * columns values.
            columnMajor[j * rows + i] = rowMajor[i * columns + j];
        }
    }
    return columnMajor;
}

// Bit for bit, so that NaN values read back count as the values written.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // The test for empty vectors keeps memcmp away from null pointers. Comparing bits also tells
    // 0.0 from -0.0.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Covers what WriteVariables stores. A value added to the file must be added here and in
// ReadMatFile too, or the check after writing will not notice its loss.
bool SameResult(const MatResult& a, const MatResult& b)
{
    return SameBits(a.t, b.t) && SameBits(a.y, b.y) && a.stateCount == b.stateCount &&
           SameBits(a.discState, b.discState) && a.names == b.names && SameBits(a.params, b.params) &&
           a.paramNames == b.paramNames;
}

bool WriteVariables(const MatioLibrary& matio, mat_t* file, const MatResult& result)
{
    const std::size_t rows = result.t.size();
    // The vectors are copied because DoubleMatrix needs non-const storage that matio uses in
    // place. As locals they outlive all the writes below.
    std::vector<double> times = result.t;
    std::vector<double> states = ToColumnMajor(result.y, rows, result.stateCount);
    std::vector<double> modes = result.discState;
    std::vector<double> params = result.params;
    // The && chain stops at the first failure, and a variable is created only when its turn comes,
    // so none is left over unfreed.
    return WriteVariable(matio, file, DoubleMatrix(matio, "t", rows, 1, times)) &&
           WriteVariable(matio, file, DoubleMatrix(matio, "y", rows, result.stateCount, states)) &&
           WriteVariable(matio, file, DoubleMatrix(matio, "disc_state", rows, 1, modes)) &&
           WriteVariable(matio, file, TextCell(matio, "names", result.names)) &&
           WriteVariable(matio, file, DoubleMatrix(matio, "params", 1, params.size(), params)) &&
           WriteVariable(matio, file, TextCell(matio, "param_names", result.paramNames));
}

// The MAT file as one result writer: the walk's rows are gathered, then written at once.
class MatResultWriter final : public ResultWriter {
public:
    MatResultWriter(const std::string& path, MatFileError& error) : path(path), error(error) {}

    void Begin(const ResultHeader& header) override
    {
        // The first name belongs to the time column, which Row puts into `t`: 4 names mean 3
        // states. The header must hold at least one name, because size() - 1 is unsigned and would
        // wrap.
        result.stateCount = header.stateNames.size() - 1;
        result.names.assign(header.stateNames.begin() + 1, header.stateNames.end());
        result.params = header.params;
        result.paramNames = header.paramNames;
        result.t.reserve(header.rowCount);
        result.y.reserve(header.rowCount * result.stateCount);
        result.discState.reserve(header.rowCount);
    }

    void Row(std::size_t, const double* values, int discState) override
    {
        result.t.push_back(values[0]);
        // `values` must point to stateCount + 1 doubles, the time and then the states, so `y`
        // grows by one full row per call.
        result.y.insert(result.y.end(), values + 1, values + 1 + result.stateCount);
        result.discState.push_back(discState);
    }

    // The file is touched only here, once all the rows are in memory.
    bool End() override { return WriteMatFile(path, result, error); }

private:
    // Path and error are held by reference, so both must outlive the writer.
    const std::string& path;
    MatFileError& error;
    MatResult result;
};

} // namespace

bool WriteMatFile(const std::string& path, const MatResult& result, MatFileError& error)
{
    const std::size_t rows = result.t.size();
    // 100 rows of 3 states need exactly 300 values in `y`. ToColumnMajor and the comparison after
    // writing index by these sizes, so a mismatch is refused before any file is created.
    if (result.y.size() != rows * result.stateCount || result.discState.size() != rows ||
        result.names.size() != result.stateCount || result.paramNames.size() != result.params.size()) {
        KINOVO_MAT_FAIL(error, "the state matrix does not match the output times or the names");
        return false;
    }
    const MatioLibrary& matio = MatioLibrary::Default();
    if (!matio.Loaded()) {
        KINOVO_MAT_FAIL(error, matio.Error());
        return false;
    }
    std::string atomicError;
    const bool saved = ReplaceFileAtomically(
        path,
        [&](const std::string& tempPath) {
            mat_t* file = matio.createVer(tempPath.c_str(), nullptr, MAT_FT_MAT5);
            if (file == nullptr) {
                KINOVO_MAT_FAIL(error, "cannot create the file '" + path + "'");
                return false;
            }
            const bool written = WriteVariables(matio, file, result);
            // The file is closed before the outcome is looked at, so the handle is released on
            // failure too and the file is complete when it is read back below.
            matio.close(file);
            if (!written) {
                KINOVO_MAT_FAIL(error, "cannot write the variables to '" + path + "'");
                return false;
            }
            // matio does not report every failed write; read the file back to be sure.
            MatResult readBack;
            if (!ReadMatFile(tempPath, readBack) || !SameResult(readBack, result)) {
                KINOVO_MAT_FAIL(error, "the file '" + path + "' could not be written completely (disk full?)");
                return false;
            }
            return true;
        },
        atomicError);
    // Fills in the error only when the callback has not described one, which leaves the more exact
    // message standing. This relies on the caller passing an error whose text is empty.
    if (!saved && error.text.empty()) {
        KINOVO_MAT_FAIL(error, atomicError);
    }
    return saved;
}

bool WriteDataSetMatFile(const std::string& path, const SSimulation& simulation, const SDataSet& dataSet,
                         MatFileError& error)
{
    MatResultWriter writer(path, error);
    // When End fails, WriteMatFile has already set a text. An empty text therefore means that
    // WriteResult gave up on the DataSet itself.
    if (!WriteResult(simulation, dataSet, writer)) {
        if (error.text.empty()) {
            KINOVO_MAT_FAIL(error, "the DataSet does not fit the simulation");
        }
        return false;
    }
    return true;
}

// Returns false without a reason when matio is not loaded, the file does not open or a variable is
// absent or of the wrong kind. `result` may then be partly filled and must not be used.
bool ReadMatFile(const std::string& path, MatResult& result)
{
    const MatioLibrary& matio = MatioLibrary::Default();
    if (!matio.Loaded()) {
        return false;
    }
    mat_t* file = matio.open(path.c_str(), MAT_ACC_RDONLY);
    if (file == nullptr) {
        return false;
    }
    std::size_t tRows = 0;
    std::size_t tColumns = 0;
    std::size_t yRows = 0;
    std::size_t modeRows = 0;
    std::size_t modeColumns = 0;
    std::size_t paramRows = 0;
    std::size_t paramColumns = 0;
    std::vector<double> columnMajor;
    // The variables are looked up by name. The column count of "y" directly becomes stateCount,
    // while its values wait in columnMajor until the row count has been checked.
    const bool ok = ReadDoubleMatrix(matio, file, "t", tRows, tColumns, result.t) &&
                    ReadDoubleMatrix(matio, file, "y", yRows, result.stateCount, columnMajor) &&
                    ReadDoubleMatrix(matio, file, "disc_state", modeRows, modeColumns, result.discState) &&
                    ReadTextCell(matio, file, "names", result.names) &&
                    ReadDoubleMatrix(matio, file, "params", paramRows, paramColumns, result.params) &&
                    ReadTextCell(matio, file, "param_names", result.paramNames);
    matio.close(file);
    // A matrix without elements passes as a column whatever its shape, so a result without rows
    // can be read back.
    const auto isColumn = [](std::size_t rows, std::size_t columns) { return columns == 1 || rows * columns == 0; };
    if (!ok || !isColumn(tRows, tColumns) || yRows != tRows || !isColumn(modeRows, modeColumns) ||
        result.discState.size() != result.t.size()) {
        return false;
    }
    // Rows and columns are swapped on purpose to undo the turn made when writing: with 3 states
    // and 2 rows, 1 4 2 5 3 6 becomes 1 2 3 4 5 6 again.
    result.y = ToColumnMajor(columnMajor, result.stateCount, yRows);
    return true;
}

} // namespace kinovo
