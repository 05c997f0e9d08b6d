#pragma once
// The options of kinovo-run as one table, from which both `--help` and the OPTIONS
// section of the manual page are printed, so the two cannot drift apart.

#include <string>
#include <string_view>
#include <vector>

namespace kinovo::cli {

// One spelling of an option: "--abstol" with its argument "X" (empty for a flag).
struct OptionForm {
    std::string_view name;
    std::string_view argument;
};

// One entry of the table: the spellings it covers and what it does, as one sentence
// without a final full stop; names such as --csv in the text are set in bold in the manual.
struct OptionHelp {
    std::vector<OptionForm> forms;
    std::string_view text;
};

// Options listed together: a heading (empty for the first group), the entries, and a
// paragraph after them (may be empty).
struct OptionGroup {
    std::string_view title;
    std::vector<OptionHelp> options;
    std::string_view note;
};

const std::vector<OptionGroup>& RunnerOptionGroups();

// The groups as `--help` prints them: two columns, wrapped to 80 characters.
std::string FormatOptionsForHelp(const std::vector<OptionGroup>& groups);
// The groups as roff for man(7): a tagged paragraph per entry, a subsection per titled group.
std::string FormatOptionsForManual(const std::vector<OptionGroup>& groups);

} // namespace kinovo::cli
