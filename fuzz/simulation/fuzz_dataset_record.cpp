// The binary DataSet list record fed arbitrary bytes. A read either throws
// kinovo::ArchiveError or gives DataSets that store and read back to the same bytes.

#include "simulation/Archive.h"
#include "simulation/DataSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kinovo::DataSetList list;
    {
        kinovo::ArchiveReader reader(data, size);
        kinovo::Archive loading(reader);
        try {
            kinovo::SerializeDataSetList(loading, list);
        } catch (const kinovo::ArchiveError&) {
            if (!list.empty())
                std::abort(); // a failed read leaves the list as it was
            return 0;
        }
    }
    for (const auto& dataSet : list) {
        if (dataSet->rows.size() != dataSet->discStates.size() || dataSet->columnCount < 0)
            std::abort();
    }

    std::ostringstream out;
    kinovo::ArchiveWriter writer(out);
    kinovo::Archive storing(writer);
    kinovo::SerializeDataSetList(storing, list);
    const std::string first = out.str();

    kinovo::DataSetList again;
    kinovo::ArchiveReader reader(first.data(), first.size());
    kinovo::Archive loading(reader);
    kinovo::SerializeDataSetList(loading, again);
    std::ostringstream second;
    kinovo::ArchiveWriter secondWriter(second);
    kinovo::Archive secondStoring(secondWriter);
    kinovo::SerializeDataSetList(secondStoring, again);
    if (second.str() != first || again.size() != list.size())
        std::abort();
    return 0;
}
