#pragma once
// Sections of a dataset file ("qvd") after its rows. Each begins with a marker line
// "#NAME" and holds the lines up to the next marker or the end of the file. A reader from
// before the sections reads the marker where it expects a time and refuses the file
// rather than misreading it; a reader that does not know a section skips it.
//
// To store something more with a DataSet, add a row to the table in DataSetSections.cpp:
// its name, the function giving its lines and the one reading them back.

#include <span>
#include <string>
#include <string_view>
#include <vector>

class SDataSet;

namespace kinovo {

struct DataSetSection {
    std::string_view name;
    // The section's lines (without line breaks); none leaves the section out.
    std::vector<std::string> (*write)(const SDataSet& dataSet);
    // False when the lines do not fit the DataSet: the file is then refused.
    bool (*read)(SDataSet& dataSet, const std::vector<std::string>& lines);
};

// The sections this program writes and reads.
std::span<const DataSetSection> DataSetSections();

} // namespace kinovo
