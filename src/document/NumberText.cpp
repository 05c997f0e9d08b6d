/*
 * Converts between doubles and the texts shown or stored in settings, and narrows doubles to int.
 * NumberFormatFor builds the printf format that FormatWith then applies.
 */
#include "document/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kinovo {

std::string NumberFormatFor(int digits)
{
    if (digits > 99) {
        return "%f";
    }
    char format[16];
    // "%%" prints a single percent sign, so 3 digits give "%.3f".
    std::snprintf(format, sizeof format, "%%.%df", digits < 0 ? 0 : digits);
    return format;
}

double SettingAsNumber(const std::string& text)
{
    const char* begin = text.data();
    const char* const end = begin + text.size();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    // Text after the number is ignored, so "2.5x" gives 2.5.
    return result.ec == std::errc() ? value : 0.0;
}

std::string FormatWith(const std::string& format, double value)
{
    char text[512];
    const int length = std::snprintf(text, sizeof text, format.c_str(), value);
    if (length < 0) {
        return std::string();
    }
    // snprintf returns the full length without the terminator: 511 characters still fit, 512 need
    // the larger buffer.
    if (static_cast<std::size_t>(length) < sizeof text) {
        return std::string(text, static_cast<std::size_t>(length));
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::snprintf(large.data(), large.size(), format.c_str(), value);
    return std::string(large.data(), static_cast<std::size_t>(length));
}

int TruncateToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double truncated = std::trunc(value);
    // Compared before the cast, because casting a double outside int's range is undefined.
    // Infinities are caught here too.
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(truncated);
}

} // namespace kinovo
