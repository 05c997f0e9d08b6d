// ReadDataSet fed arbitrary text for a small simulation (parameters k, mass; states
// t, x, v). Whatever it accepts must be a well-formed DataSet that writes back.

#include "simulation/Simulation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

class SmallSimulation : public SSimulation {
public:
    SmallSimulation()
    {
        paramNames = {"k", "mass"};
        stateNames = {"t", "x", "v"};
        Load("");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SmallSimulation simulation;
    static const bool quiet = [] {
        std::cout.setstate(std::ios::badbit); // the reader's log lines
        return true;
    }();
    (void)quiet;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    SDataSet dataSet(2, 3);
    if (!simulation.ReadDataSet(in, dataSet))
        return 0;
    if (dataSet.columnCount != 3 || dataSet.params.size() != 2 || dataSet.rows.size() != dataSet.discStates.size())
        std::abort();
    std::ostringstream out;
    if (!simulation.WriteDataSet(out, dataSet))
        std::abort();
    return 0;
}
