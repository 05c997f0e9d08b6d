#pragma once
// The shortest text that reads back as exactly a given double, as every written number
// that a reader must get back bit for bit uses (result tables, event lists, settings).

#include <charconv>
#include <string>

namespace kinovo {

inline std::string ShortestText(double value)
{
    char text[32];  // the longest, "-2.2250738585072014e-308", takes 24
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace kinovo
