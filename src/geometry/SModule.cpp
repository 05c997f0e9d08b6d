/*
 * Names and describes the root object; Complete does not descend into the bodies.
 */
#include "geometry/SModule.h"

#include <utility>

SModule::SModule(std::string name) : name(std::move(name)) {}
SModule::~SModule() = default;

char* SModule::Describe(char* buffer, int capacity) const
{
    return CopyDescription(name, buffer, capacity);
}

bool SModule::Complete(SNumberHandler&)
{
    return true;
}
