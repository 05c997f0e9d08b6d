#pragma once
// Character classes of the text formats. Only ASCII has classes: a byte above 127 is an
// ordinary character that is neither letter, digit, blank nor printable. These never
// depend on the C locale.

namespace kinovo {

constexpr bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsPrintable(int c) { return c >= 32 && c <= 126; }

} // namespace kinovo
