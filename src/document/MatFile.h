#pragma once
// The MAT file of a DataSet: MAT 5 format, written through matio into a temporary file
// that replaces the target only once it reads back complete. Variables, read by name by
// MATLAB, Octave and SciPy's loadmat:
//   t            N x 1 double   the row times
//   y            N x n double   one row of states per time
//   disc_state   N x 1 double   the discrete state (mode) of each row
//   names        1 x n cell     the names of y's columns
//   params       1 x m double   the run's parameters
//   param_names  1 x m cell     their names

#include <cstddef>
#include <string>
#include <vector>

class SDataSet;
class SSimulation;

namespace kinovo {

struct MatFileError {
    std::string sourceFile;  // where the failure was noticed
    int sourceLine = 0;
    std::string text;
};

struct MatResult {
    std::vector<double> t;
    std::vector<double> y;  // row-major: stateCount values per time
    std::size_t stateCount = 0;
    std::vector<double> discState;  // one per time
    std::vector<std::string> names;  // stateCount names
    std::vector<double> params;
    std::vector<std::string> paramNames;  // one per parameter
};

bool WriteMatFile(const std::string& path, const MatResult& result, MatFileError& error);

// Every row of `dataSet` with the simulation's names.
bool WriteDataSetMatFile(const std::string& path, const SSimulation& simulation, const SDataSet& dataSet,
                         MatFileError& error);

// Reads the variables back (for the write's own check and for tests).
bool ReadMatFile(const std::string& path, MatResult& result);

} // namespace kinovo
