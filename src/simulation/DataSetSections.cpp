#include "simulation/DataSetSections.h"

namespace kinovo {

std::span<const DataSetSection> DataSetSections()
{
    // No section yet: the rows' modes are a column of the rows themselves.
    return {};
}

} // namespace kinovo
