#include "simulation/DataSetSections.h"

#include "simulation/DataSet.h"

namespace kinovo {
namespace {

// Where the runs had their events: one line of the event table per record.
std::vector<std::string> WriteEvents(const SDataSet& dataSet)
{
    std::vector<std::string> lines;
    for (const SRunEvent& record : dataSet.events.Records()) {
        lines.push_back(EventTableLine(record));
    }
    return lines;
}

bool ReadEvents(SDataSet& dataSet, const std::vector<std::string>& lines)
{
    std::vector<SRunEvent> records;
    for (const std::string& line : lines) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        const std::optional<SRunEvent> record = ParseEventTableLine(line);
        if (!record) {
            return false;
        }
        records.push_back(*record);
    }
    if (!EventRecordsFit(records, dataSet.rows.size())) {
        return false;
    }
    dataSet.events.Assign(std::move(records));
    return true;
}

// The rows' modes are not a section: they are a column of the rows themselves.
constexpr DataSetSection sections[] = {
    {"events", WriteEvents, ReadEvents},
};

} // namespace

std::span<const DataSetSection> DataSetSections()
{
    return sections;
}

} // namespace kinovo
