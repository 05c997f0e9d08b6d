#include "geometry/SNumber.h"

#include <charconv>

char* SNumber::Describe(char* buffer, int capacity) const
{
    return CopyDescription(Text(), buffer, capacity);
}

bool SNumber::Complete(SNumberHandler&)
{
    return true;
}

void SNumber::SetValue(double)
{
}

// printf's "%lg" as the C locale writes it: the window toolkit adopts the user's
// locale at start-up, where snprintf would write 1.5 as "1,5" and make a triplet's
// "[1,5, 2, 3]" ambiguous.
std::string SConstantNumber::Text() const
{
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}
