/*
 * Turns FMI variable names into names that expressions accept, one character at a time, and then
 * makes them unique. The result depends on the order of the input, since earlier names keep the
 * plain form.
 */
#include "simulation/fmi/FmuNames.h"

#include <cctype>
#include <set>

namespace kinovo {

namespace {

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The cast matters because the character functions are undefined for negative char values.
bool IsKept(char c)
{
    return IsLetter(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

} // namespace

std::string ExpressionNameOf(const std::string& fmiName)
{
    std::string name;
    for (char c : fmiName) {
        // One "_" for a character of several UTF-8 bytes: its continuation bytes add none.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (c == ']' || continuation) {
            continue;
        }
        name += c == '[' || !IsKept(c) ? '_' : c;
    }
    // An empty name becomes "v_".
    if (name.empty() || !IsLetter(name.front())) {
        name = "v_" + name;
    }
    return name;
}

std::vector<std::string> ExpressionNames(const std::vector<std::string>& fmiNames,
                                         const std::vector<std::string>& reserved)
{
    std::set<std::string> taken(reserved.begin(), reserved.end());
    std::vector<std::string> names;
    names.reserve(fmiNames.size());
    for (const std::string& fmiName : fmiNames) {
        const std::string base = ExpressionNameOf(fmiName);
        std::string name = base;
        // Counts up until a name is free: after "a[1]" has become "a_1", an input "a_1" becomes
        // "a_1_2", or "a_1_3" if that is taken too.
        for (int suffix = 2; taken.count(name) != 0; ++suffix) {
            name = base + "_" + std::to_string(suffix);
        }
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

} // namespace kinovo
