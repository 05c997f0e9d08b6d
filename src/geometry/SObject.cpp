/*
 * Supplies the default description and the bounded copy behind it. With capacity 5, "SObject"
 * becomes "SObj" and a terminator; a null buffer or a capacity below 1 writes nothing.
 */
#include "geometry/SObject.h"

#include <algorithm>
#include <cstring>

SObject::~SObject() = default;

char* SObject::Describe(char* buffer, int capacity) const
{
    return CopyDescription("SObject", buffer, capacity);
}

char* SObject::CopyDescription(std::string_view text, char* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return buffer;
    const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return buffer;
}
