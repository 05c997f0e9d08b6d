#pragma once
// Where kinovo-run finds the modules it opens only when an option asks for them (--plot,
// --image, --video): beside the program in the build tree, else in lib/kinovo/modules of
// the installation (a folder of their own, so that no library search path covers them).

#include <filesystem>
#include <string_view>
#include <vector>

namespace kinovo::cli {

// The places to try, in order, for the module file `name`.
std::vector<std::filesystem::path> ModuleCandidates(std::string_view name);

} // namespace kinovo::cli
