#pragma once
// The names a simulation library gives its variables are written into CSV headers and
// dataset files, which split at commas and white space: a name with a blank, a comma, a
// quote or a control character (a line break, say) would make them unreadable.

#include <string>
#include <string_view>
#include <vector>

namespace kinovo {

// Empty when `name` can stand in a result file's header; otherwise the log line that
// refuses it, naming it with its control characters escaped.
std::string UnusableVariableName(std::string_view name);

// The first unusable name of `names` as UnusableVariableName says it; empty when all
// are usable.
std::string FirstUnusableVariableName(const std::vector<std::string>& names);

} // namespace kinovo
