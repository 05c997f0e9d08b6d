/*
 * Builds the module paths from the program's own location, or from the working directory when that
 * cannot be read.
 */
#include "ModuleFolder.h"

#include <system_error>

namespace kinovo::cli {

std::vector<std::filesystem::path> ModuleCandidates(std::string_view name)
{
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path folder = failed ? std::filesystem::path(".") : program.parent_path();
    // For /opt/k/bin/kinovo-run the second place is /opt/k/lib/kinovo/modules.
    return {folder / name, folder.parent_path() / "lib" / "kinovo" / "modules" / name};
}

} // namespace kinovo::cli
