// The dataset file ("qvd"): a text file of left-adjusted fields of 15 characters.
//   line 1  the parameter names
//   line 2  the parameter values
//   line 3  the state names, the time variable first
//   then    one line per row: time, states
// Reading splits at white space, so names must not contain blanks.

#include "simulation/Simulation.h"

#include "support/Log.h"

#include <charconv>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

namespace {

constexpr std::size_t kFieldWidth = 15;
constexpr double kDtOfShortDataSet = 0.05;

// Appends `text` left-adjusted in a field of kFieldWidth blanks (longer text runs on).
void AppendField(std::string& line, std::string_view text)
{
    line.append(text);
    if (text.size() < kFieldWidth)
        line.append(kFieldWidth - text.size(), ' ');
}

// The stream's default formatting of a double (general format, 6 significant digits),
// with positive infinity written as 0.
void AppendValue(std::string& line, double value)
{
    if (value == std::numeric_limits<double>::infinity())
        value = 0;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    AppendField(line, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

void WriteLine(std::ostream& out, std::string& line)
{
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    line.clear();
}

void WriteNameLine(std::ostream& out, const std::vector<std::string>& names, std::string& line)
{
    for (const std::string& name : names)
        AppendField(line, name);
    WriteLine(out, line);
}

bool ReadNameLine(std::istream& in, const std::vector<std::string>& names)
{
    std::string word;
    for (const std::string& name : names) {
        if (!(in >> word) || word != name)
            return false;
    }
    return true;
}

} // namespace

bool SSimulation::WriteDataSet(std::ostream& out, const SDataSet& dataSet) const
{
    // A DataSet of another shape would give a file this simulation cannot read back
    // (or read past the DataSet's arrays).
    if (dataSet.params.size() != paramNames.size() ||
        static_cast<std::size_t>(dataSet.columnCount) != stateNames.size())
        return false;

    std::string line;
    WriteNameLine(out, paramNames, line);
    for (double value : dataSet.params)
        AppendValue(line, value);
    WriteLine(out, line);
    WriteNameLine(out, stateNames, line);
    const std::size_t rowCount = dataSet.rows.size();
    const std::size_t width = static_cast<std::size_t>(dataSet.columnCount);
    for (std::size_t j = 0; j < rowCount; ++j) {
        const double* row = dataSet.rows[j];
        for (std::size_t i = 0; i < width; ++i)
            AppendValue(line, row[i]);
        WriteLine(out, line);
    }
    return !out.fail();
}

bool SSimulation::ReadDataSet(std::istream& in, SDataSet& dataSet) const
{
    dataSet.Clear();
    if (stateNames.empty())
        return false; // nothing loaded: there is no time column to read
    // The DataSet is made for this simulation; make sure its arrays are too.
    dataSet.columnCount = static_cast<int>(stateNames.size());
    dataSet.params.assign(paramNames.size(), 0.0);

    if (!ReadNameLine(in, paramNames))
        return false;
    for (double& value : dataSet.params) {
        if (!(in >> value)) {
            kinovo::LogLine("Error reading parameter value in data set file");
            return false;
        }
    }
    if (!ReadNameLine(in, stateNames))
        return false;

    const std::size_t width = stateNames.size();
    std::vector<double> row(width);
    // The first row is always attempted, so that a file ending with the header is
    // refused whether or not its last line has a line break.
    for (bool firstRow = true; firstRow || !in.eof(); firstRow = false) {
        if (!(in >> row[0])) {
            kinovo::LogLine("Error reading time value in data set file");
            return false;
        }
        if (in.eof()) {
            // The last token of the file: an unfinished row, unless the row has no
            // states, in which case it is complete and kept.
            if (width == 1)
                dataSet.AppendRow(row.data(), 0);
            break;
        }
        for (std::size_t i = 1; i < width; ++i) {
            if (!(in >> row[i])) {
                kinovo::LogLine("Error reading state value in data set file");
                return false;
            }
        }
        in >> std::ws;
        dataSet.AppendRow(row.data(), 0);
    }

    if (dataSet.rows.size() >= 2)
        dataSet.dt = dataSet.rows[1][0] - dataSet.rows[0][0];
    else
        dataSet.dt = kDtOfShortDataSet;
    return true;
}
