#pragma once
// Bodies of a geometry by their full names ("pivot.arm"), as the geometry file gives them
// and the model tree shows them, and where a body's origin is in the world now.

#include "geometry/Pose.h"

#include <string>
#include <string_view>
#include <vector>

class SBody;
class SModule;

namespace kinovo {

// The body with this full name, or null. The unnamed module body is not found.
const SBody* FindBody(const SModule& module, std::string_view fullName);

// The full names of every named body, in file order (parents before their children).
std::vector<std::string> BodyNames(const SModule& module);

// The world position of the body's origin at the values the numbers have now; false,
// leaving `origin` alone, when there is no such body.
bool BodyOrigin(const SModule& module, std::string_view fullName, Vector3& origin);

} // namespace kinovo
