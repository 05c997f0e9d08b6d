/*
 * Names and describes a component; Complete does not descend into its shapes.
 */
#include "geometry/SGeometry.h"

#include <utility>

SGeometry::SGeometry(std::string name) : name(std::move(name)) {}
SGeometry::~SGeometry() = default;

char* SGeometry::Describe(char* buffer, int capacity) const
{
    return CopyDescription(name, buffer, capacity);
}

bool SGeometry::Complete(SNumberHandler&)
{
    return true;
}
