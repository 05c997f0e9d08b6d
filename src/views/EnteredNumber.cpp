/*
 * Reads the number at the start of a text in two steps: a scan finds where the number ends, then
 * std::from_chars converts just that span, whatever the locale. Both readers skip blanks, take one
 * optional sign and give 0 when no number follows, so nullopt is left for numbers that do not fit.
 */
#include "views/EnteredNumber.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kinovo {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at)
{
    // isspace is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    return at;
}

std::size_t SkipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at;
}

// The sign-free part of the leading number in `text` from `at`: [begin, end), empty
// when there is none. `negativeExponent` tells whether it ends in e-<digits>.
struct NumberSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool negativeExponent = false;
};

NumberSpan ScanDecimal(std::string_view text, std::size_t at)
{
    NumberSpan span{at, at, false};
    std::size_t end = SkipDigits(text, at);
    bool hasDigits = end > at;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionEnd = SkipDigits(text, end + 1);
        hasDigits = hasDigits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    if (!hasDigits) {
        return span;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        const bool negative = exponent < text.size() && text[exponent] == '-';
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        // An exponent counts only with digits: "2e+" reads as 2, while "2e-3" is taken whole.
        if (exponentEnd > exponent) {
            end = exponentEnd;
            span.negativeExponent = negative;
        }
    }
    span.end = end;
    return span;
}

} // namespace

std::optional<double> ReadLeadingNumber(std::string_view text)
{
    std::size_t at = SkipBlanks(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const NumberSpan span = ScanDecimal(text, at);
    if (span.begin == span.end) {
        return 0.0;
    }
    double value = 0.0;
    // Too large and too small give the same error code, so the exponent's sign decides: "1e400"
    // becomes nullopt and "1e-400" becomes 0.
    const auto result = std::from_chars(text.data() + span.begin, text.data() + span.end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as 0; too large is no number we can store.
        if (!span.negativeExponent) {
            return std::nullopt;
        }
        value = 0.0;
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int> ReadLeadingInteger(std::string_view text)
{
    std::size_t at = SkipBlanks(text, 0);
    const std::size_t signAt = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const std::size_t end = SkipDigits(text, at);
    if (end == at) {
        return 0;
    }
    // from_chars takes a minus but no plus.
    const std::size_t begin = text[signAt] == '-' ? signAt : at;
    int value = 0;
    // The minus is converted together with the digits, since -2147483648 fits a 32-bit int but
    // 2147483648 does not.
    const auto result = std::from_chars(text.data() + begin, text.data() + end, value);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

} // namespace kinovo
