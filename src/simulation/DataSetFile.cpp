// The dataset file ("qvd"): a text file of left-adjusted fields of 15 characters.
//   line 1  the parameter names
//   line 2  the parameter values
//   line 3  the state names, the time variable first, then "disc_state" when the
//           rows carry their modes
//   then    one line per row: time, states (and the mode)
//   then    the sections of DataSetSections.h, each after a line "#NAME"
// Values are in general format with 6 significant digits; infinities and NaN are written
// "inf", "-inf" and "nan" and read back as such.
// Reading splits at white space, so names must not contain blanks. A file without the
// modes is the file of the original format; a reader of that format refuses a file with
// them (it reads "disc_state" where it expects a time) rather than losing them.

#include "simulation/Simulation.h"

#include "simulation/ResultWriter.h"

#include "support/Log.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <istream>
#include <ostream>
#include <string_view>

namespace {

constexpr std::size_t kFieldWidth = 15;
constexpr std::string_view kDiscStateName = kinovo::discStateName;
constexpr double kDtOfShortDataSet = 0.05;

// Appends `text` left-adjusted in a field of kFieldWidth blanks (longer text runs on).
void AppendField(std::string& line, std::string_view text)
{
    line.append(text);
    if (text.size() < kFieldWidth)
        line.append(kFieldWidth - text.size(), ' ');
}

// The stream's default formatting of a double (general format, 6 significant digits);
// every NaN is "nan", whatever its sign bit.
void AppendValue(std::string& line, double value)
{
    if (std::isnan(value)) {
        AppendField(line, "nan");
        return;
    }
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

// One whitespace-separated number: what a stream reads as a double, and also "inf",
// "-inf", "+inf", "infinity" and "nan" (in any case), which a stream does not read.
bool ReadValue(std::istream& in, double& value)
{
    std::string word;
    if (!(in >> word))
        return false;
    std::string_view text = word;
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // As a stream reads it: underflow gives the nearest subnormal or 0, overflow fails.
        value = std::strtod(std::string(text).c_str(), nullptr);
        if (result.ptr == end && std::isfinite(value))
            return true;
    }
    if (result.ec != std::errc() || result.ptr != end) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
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

// The dataset file as one result writer.
class DataSetFileWriter final : public kinovo::ResultWriter {
public:
    DataSetFileWriter(std::ostream& out, const SDataSet& dataSet, std::span<const kinovo::DataSetSection> sections)
        : out(out), dataSet(dataSet), sections(sections)
    {
    }

    void Begin(const kinovo::ResultHeader& header) override
    {
        withModes = header.discState;
        WriteNameLine(out, header.paramNames, line);
        for (double value : header.params)
            AppendValue(line, value);
        WriteLine(out, line);
        for (const std::string& name : header.stateNames)
            AppendField(line, name);
        if (withModes)
            AppendField(line, kDiscStateName);
        WriteLine(out, line);
        width = header.stateNames.size();
    }

    void Row(std::size_t, const double* values, int discState) override
    {
        for (std::size_t i = 0; i < width; ++i)
            AppendValue(line, values[i]);
        if (withModes)
            AppendField(line, std::to_string(discState));
        WriteLine(out, line);
    }

    bool End() override
    {
        for (const kinovo::DataSetSection& section : sections) {
            const std::vector<std::string> lines = section.write(dataSet);
            if (lines.empty())
                continue;
            line = "#" + std::string(section.name);
            WriteLine(out, line);
            for (const std::string& text : lines) {
                line = text;
                WriteLine(out, line);
            }
        }
        return !out.fail();
    }

private:
    std::ostream& out;
    const SDataSet& dataSet;
    std::span<const kinovo::DataSetSection> sections;
    std::string line;
    std::size_t width = 0;
    bool withModes = false;
};

// After the state names: the word "disc_state" when the rows carry their modes (a row's
// time never starts with a letter).
bool ReadModesHeader(std::istream& in, bool& withModes)
{
    withModes = false;
    in >> std::ws;
    if (in.peek() != static_cast<int>(kDiscStateName.front()))
        return true;
    std::string word;
    in >> word;
    withModes = word == kDiscStateName;
    return withModes;
}

bool ReadMode(std::istream& in, int& mode)
{
    double value = 0;
    if (!ReadValue(in, value) || !std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > 2147483647.0)
        return false;
    mode = static_cast<int>(value);
    return true;
}

// The sections after the rows, from the first marker line on; false when a known one
// does not read.
bool ReadSections(std::istream& in, SDataSet& dataSet, std::span<const kinovo::DataSetSection> sections)
{
    std::string marker;
    while (in.peek() == '#' && std::getline(in, marker)) {
        while (!marker.empty() && (marker.back() == '\r' || marker.back() == ' '))
            marker.pop_back();
        std::vector<std::string> lines;
        std::string text;
        while (in.peek() != '#' && std::getline(in, text))
            lines.push_back(text);
        const std::string_view name = std::string_view(marker).substr(1);
        for (const kinovo::DataSetSection& section : sections) {
            if (section.name == name && !section.read(dataSet, lines)) {
                kinovo::LogLine("Error reading the " + marker + " section in data set file");
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool SSimulation::WriteDataSet(std::ostream& out, const SDataSet& dataSet,
                               std::span<const kinovo::DataSetSection> sections) const
{
    DataSetFileWriter writer(out, dataSet, sections);
    return kinovo::WriteResult(*this, dataSet, writer);
}

bool SSimulation::ReadDataSet(std::istream& in, SDataSet& dataSet, std::span<const kinovo::DataSetSection> sections) const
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
        if (!ReadValue(in, value)) {
            kinovo::LogLine("Error reading parameter value in data set file");
            return false;
        }
    }
    bool withModes = false;
    if (!ReadNameLine(in, stateNames) || !ReadModesHeader(in, withModes))
        return false;

    const std::size_t width = stateNames.size();
    std::vector<double> row(width);
    int mode = 0;
    // The first row is always attempted, so that a file ending with the header is
    // refused whether or not its last line has a line break.
    for (bool firstRow = true; firstRow || (!in.eof() && in.peek() != '#'); firstRow = false) {
        if (!ReadValue(in, row[0])) {
            kinovo::LogLine("Error reading time value in data set file");
            return false;
        }
        if (in.eof()) {
            // The last token of the file: an unfinished row, unless the row has no
            // other values, in which case it is complete and kept.
            if (width == 1 && !withModes)
                dataSet.AppendRow(row.data(), 0);
            break;
        }
        for (std::size_t i = 1; i < width; ++i) {
            if (!ReadValue(in, row[i])) {
                kinovo::LogLine("Error reading state value in data set file");
                return false;
            }
        }
        if (withModes && !ReadMode(in, mode)) {
            kinovo::LogLine("Error reading state value in data set file");
            return false;
        }
        in >> std::ws;
        dataSet.AppendRow(row.data(), withModes ? mode : 0);
    }
    if (!in.eof() && !ReadSections(in, dataSet, sections))
        return false;
    if (!dataSet.rows.empty())
        dataSet.startDiscState = dataSet.discStates[0];

    if (dataSet.rows.size() >= 2)
        dataSet.dt = dataSet.rows[1][0] - dataSet.rows[0][0];
    else
        dataSet.dt = kDtOfShortDataSet;
    return true;
}
