#pragma once
// Every number a body tree reads when it is posed: positions, orientations, colours,
// sizes, axis lengths and mesh scales, in file order. A number shared by several
// places is listed once per place.

#include <vector>

class SModule;
class SNumber;

namespace kinovo {

std::vector<SNumber*> CollectNumbers(const SModule& module);

} // namespace kinovo
