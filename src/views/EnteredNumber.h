#pragma once
// How an edited value's text becomes a number: the longest leading number is read
// (blanks before it are skipped, anything after it is ignored) and a text that does not
// begin with a number gives 0.

#include <optional>
#include <string_view>

namespace kinovo {

// A decimal floating-point number with optional sign, fraction and exponent; nullopt
// when the number it reads is too large for a double.
std::optional<double> ReadLeadingNumber(std::string_view text);

// An optionally signed run of digits; nullopt when it does not fit an int.
std::optional<int> ReadLeadingInteger(std::string_view text);

} // namespace kinovo
