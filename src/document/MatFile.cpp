/*
 * Stores a run's times and states as two MAT variables and reads them back, turning the callers'
 * row-major states into the column-major order of MAT files and back again. WriteMatFile does its
 * work inside the callback of ReplaceFileAtomically: it writes the temporary file, closes it,
 * reads it with ReadMatFile and compares the bits. Every matio call goes through the function
 * pointers of MatioLibrary::Default(), so Loaded() has to be checked before the first one.
 */
#include "document/MatFile.h"

#include "document/AtomicFile.h"
#include "document/MatioLibrary.h"

#include <cstring>
#include <filesystem>

namespace kinovo {
namespace {

// A macro rather than a function, so that __LINE__ is the line of the failure. The do-while makes
// it a single statement, and only the file name without its directories is kept.
#define KINOVO_MAT_FAIL(err, message)                                                 \
    do {                                                                              \
        (err).sourceFile = std::filesystem::path(__FILE__).filename().string();       \
        (err).sourceLine = __LINE__;                                                  \
        (err).text = (message);                                                       \
    } while (false)

bool WriteDoubleMatrix(const MatioLibrary& matio, mat_t* file, const char* name, std::size_t rows, std::size_t columns,
                       std::vector<double>& columnMajor)
{
    std::size_t dims[2] = {rows, columns};
    // MAT_F_DONT_COPY_DATA makes the variable point into the vector's buffer. The vector must
    // therefore stay alive and unresized until varFree, which leaves the buffer to it.
    matvar_t* variable = matio.varCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims,
                                       columnMajor.empty() ? nullptr : columnMajor.data(), MAT_F_DONT_COPY_DATA);
    if (variable == nullptr) {
        return false;
    }
    const bool written = matio.varWrite(file, variable, MAT_COMPRESSION_NONE) == 0;
    matio.varFree(variable);
    return written;
}

bool ReadDoubleMatrix(const MatioLibrary& matio, mat_t* file, const char* name, std::size_t& rows, std::size_t& columns,
                      std::vector<double>& columnMajor)
{
    matvar_t* variable = matio.varRead(file, name);
    if (variable == nullptr) {
        return false;
    }
    // Only real, two-dimensional double matrices are accepted. For anything else the output
    // arguments keep their old values.
    bool ok = variable->rank == 2 && variable->class_type == MAT_C_DOUBLE && variable->isComplex == 0;
    if (ok) {
        rows = variable->dims[0];
        columns = variable->dims[1];
        const std::size_t count = rows * columns;
        // A matrix with a zero dimension may come without data; it is valid and yields an empty
        // vector.
        ok = count == 0 || variable->data != nullptr;
        if (ok && count > 0) {
            const double* data = static_cast<const double*>(variable->data);
            // The values are copied because varFree below releases the variable's own data.
            columnMajor.assign(data, data + count);
        } else {
            columnMajor.clear();
        }
    }
    matio.varFree(variable);
    return ok;
}

// Bit for bit, so that NaN values read back count as the values written.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // Comparing bits also tells 0.0 from -0.0. Empty vectors skip memcmp, since their data pointer
    // may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

bool WriteMatFile(const std::string& path, const std::vector<double>& t, const std::vector<double>& y,
                  std::size_t stateCount, MatFileError& error)
{
    const std::size_t rows = t.size();
    // For example, 3 output times with 2 states each need exactly 6 values in `y`.
    if (y.size() != rows * stateCount) {
        KINOVO_MAT_FAIL(error, "the state matrix does not match the output times");
        return false;
    }
    const MatioLibrary& matio = MatioLibrary::Default();
    if (!matio.Loaded()) {
        KINOVO_MAT_FAIL(error, matio.Error());
        return false;
    }
    std::vector<double> times = t;
    std::vector<double> states(y.size());
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < stateCount; ++j) {
            // With 3 rows and 2 states, the second state of the second row moves from y[1 * 2 + 1]
            // = y[3] to states[1 * 3 + 1] = states[4].
            states[j * rows + i] = y[i * stateCount + j];
        }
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
            const bool written = WriteDoubleMatrix(matio, file, "t", rows, 1, times) &&
                                 WriteDoubleMatrix(matio, file, "y", rows, stateCount, states);
            // The file must be closed before it is read back, so that buffered data has reached
            // it. It is closed after a failed write too.
            matio.close(file);
            if (!written) {
                KINOVO_MAT_FAIL(error, "cannot write the variables to '" + path + "'");
                return false;
            }
            // matio does not report every failed write; read the file back to be sure.
            std::vector<double> readT;
            std::vector<double> readY;
            std::size_t readColumns = 0;
            // With no rows both value vectors are empty, and only the column count can still show
            // a wrong "y".
            if (!ReadMatFile(tempPath, readT, readY, readColumns) || !SameBits(readT, t) || readColumns != stateCount ||
                !SameBits(readY, y)) {
                KINOVO_MAT_FAIL(error, "the file '" + path + "' could not be written completely (disk full?)");
                return false;
            }
            return true;
        },
        atomicError);
    // A text set inside the callback is more precise and is kept. `error` must arrive with an
    // empty text, or the message of the atomic replacement is not taken over.
    if (!saved && error.text.empty()) {
        KINOVO_MAT_FAIL(error, atomicError);
    }
    return saved;
}

bool ReadMatFile(const std::string& path, std::vector<double>& t, std::vector<double>& y, std::size_t& stateCount)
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
    std::vector<double> columnMajor;
    bool ok = ReadDoubleMatrix(matio, file, "t", tRows, tColumns, t) &&
              ReadDoubleMatrix(matio, file, "y", yRows, stateCount, columnMajor);
    matio.close(file);
    // "t" must be a single column unless it is empty, and "y" needs one row per time. On failure
    // `t` and `stateCount` may already have been overwritten.
    if (!ok || (tColumns != 1 && tRows * tColumns != 0) || yRows != tRows) {
        return false;
    }
    y.assign(columnMajor.size(), 0.0);
    for (std::size_t i = 0; i < yRows; ++i) {
        for (std::size_t j = 0; j < stateCount; ++j) {
            // The reverse of the step in WriteMatFile: with 3 rows, columnMajor[4] returns to
            // y[3].
            y[i * stateCount + j] = columnMajor[j * yRows + i];
        }
    }
    return true;
}

} // namespace kinovo
