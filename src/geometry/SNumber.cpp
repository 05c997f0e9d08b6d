#include "geometry/SNumber.h"

#include <cstdio>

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

std::string SConstantNumber::Text() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%lg", value);
    return text;
}
