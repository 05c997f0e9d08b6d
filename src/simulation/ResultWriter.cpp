#include "simulation/ResultWriter.h"

#include "simulation/Simulation.h"

namespace kinovo {

bool WriteResult(const SSimulation& simulation, const SDataSet& dataSet, ResultWriter& writer)
{
    // A DataSet of another shape would be read past its arrays, or give a file this
    // simulation cannot read back.
    if (dataSet.params.size() != simulation.paramNames.size() ||
        static_cast<std::size_t>(dataSet.columnCount) != simulation.stateNames.size())
        return false;
    const std::size_t rowCount = dataSet.rows.size();
    writer.Begin(ResultHeader{simulation.paramNames, dataSet.params, simulation.stateNames, rowCount,
                              CarriesDiscState(dataSet, simulation.hasEvents)});
    for (std::size_t j = 0; j < rowCount; ++j)
        writer.Row(j, dataSet.rows[j], dataSet.discStates[j]);
    return writer.End();
}

} // namespace kinovo
