/*
 * Gives the path of a mesh file, with absent kept distinct from empty until Complete runs.
 */
#include "geometry/SFilename.h"

char* SFilename::Describe(char* buffer, int capacity) const
{
    return CopyDescription(Path(), buffer, capacity);
}

bool SFilename::Complete(SNumberHandler&)
{
    if (!path)
        path.emplace();
    return true;
}

const std::string& SFilename::Path() const
{
    static const std::string none;
    return path ? *path : none;
}
