#pragma once
// The one walk over a DataSet's rows that every result file is written by (the dataset
// file, CSV, MAT): a writer per format receives the header, then each row with its
// discrete state, then the end. What a result holds is decided here once: every row of
// the DataSet, the run's parameters, the names, and the modes when they matter.

#include <cstddef>
#include <string>
#include <vector>

class SDataSet;
class SSimulation;

namespace kinovo {

// The name of the rows' mode in every result file (the views call it "disc. state").
inline constexpr const char* discStateName = "disc_state";

// What a result holds besides its rows.
struct ResultHeader {
    const std::vector<std::string>& paramNames;
    const std::vector<double>& params;      // the DataSet's, one per name
    const std::vector<std::string>& stateNames;  // the time first: one per value of a row
    std::size_t rowCount = 0;
    // The rows' modes must be kept: the model has events, or a row is in another mode
    // than 0. A format may keep them always.
    bool discState = false;
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void Begin(const ResultHeader& header) = 0;
    // Row j: stateNames.size() values, the time first.
    virtual void Row(std::size_t j, const double* values, int discState) = 0;
    // False when the result could not be written completely.
    virtual bool End() = 0;
};

// Feeds every row of `dataSet` to `writer`. False (nothing fed) when the DataSet does not
// have the simulation's parameter and column counts, else what End returns.
bool WriteResult(const SSimulation& simulation, const SDataSet& dataSet, ResultWriter& writer);

} // namespace kinovo
