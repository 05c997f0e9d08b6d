#pragma once
// What `kinovo-run --describe` prints: the loaded simulation's states with their current
// values, parameters with values, input signals, animation variables and events; for an
// FMU also what it is and, beside each name, the FMU's own name where it differs.

#include <string>

class SSimulation;

namespace kinovo::cli {

std::string DescribeSimulation(SSimulation& simulation, const std::string& path);

} // namespace kinovo::cli
