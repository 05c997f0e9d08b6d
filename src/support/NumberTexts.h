#pragma once
// Numbers written as text: exactly, for what a reader must get back bit for bit (result
// tables, event lists, settings), and to ten digits, for messages and descriptions.

#include <charconv>
#include <cstdio>
#include <string>

namespace kinovo {

// The shortest text that reads back as exactly `value`.
inline std::string ShortestText(double value)
{
    char text[32];  // the longest, "-2.2250738585072014e-308", takes 24
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// `value` to ten significant digits ("%.10g"), as messages show it.
inline std::string MessageNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

} // namespace kinovo
