/*
 * Builds, describes and completes a body. Complete creates absent frame parts before filling their
 * missing elements, and does not descend into children, components or shapes.
 */
#include "geometry/SBody.h"

#include <utility>

SBody::SBody(std::string fullName) : fullName(std::move(fullName)) {}
SBody::~SBody() = default;

char* SBody::Describe(char* buffer, int capacity) const
{
    return CopyDescription(fullName, buffer, capacity);
}

bool SBody::Complete(SNumberHandler& handler)
{
    if (!orientation)
        orientation = std::make_unique<SMatrix3x3>();
    if (!position)
        position = std::make_unique<STriplet>();
    orientation->Complete(handler);
    position->Complete(handler);
    return true;
}
