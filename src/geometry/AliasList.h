#pragma once
// Short local names that a body's parameter list gives to simulation variables:
// (local name, full name) pairs, newest first, so inner bodies are searched first.

#include <string>
#include <utility>
#include <vector>

namespace kinovo {

using AliasList = std::vector<std::pair<std::string, std::string>>;

// The full name of the first alias called `name`, or `name` itself.
inline const std::string& ResolveAlias(const AliasList& aliases, const std::string& name)
{
    for (const auto& [local, full] : aliases) {
        if (local == name)
            return full;
    }
    return name;
}

} // namespace kinovo
