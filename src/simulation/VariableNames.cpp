/*
 * Checks names character by character and words the refusal. The list form stops at the first name
 * the single-name form objects to and hands on its message; both return empty text when nothing is
 * wrong.
 */
#include "simulation/VariableNames.h"

#include <cstdio>

namespace kinovo {

namespace {

// Takes an unsigned char because plain char may be signed: a UTF-8 byte such as 0xc3 would then be
// negative, compare below 0x20 and pass for a control character.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

bool IsForbidden(unsigned char c)
{
    return IsControl(c) || c == ' ' || c == ',' || c == '"' || c == '\'';
}

// The name with control characters as C escapes, so that it stays on one log line.
std::string Printable(std::string_view name)
{
    std::string text;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (IsControl(c)) {
            // An escape such as \x1b takes four characters and the terminating null, which fits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += ch;
        }
    }
    return text;
}

} // namespace

std::string UnusableVariableName(std::string_view name)
{
    if (name.empty()) {
        return "Simulation library has a variable without a name";
    }
    for (const char c : name) {
        if (IsForbidden(static_cast<unsigned char>(c))) {
            return "Simulation library variable name \"" + Printable(name) +
                   "\" holds a blank, comma, quote or control character";
        }
    }
    return {};
}

std::string FirstUnusableVariableName(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (std::string fault = UnusableVariableName(name); !fault.empty()) {
            return fault;
        }
    }
    return {};
}

} // namespace kinovo
