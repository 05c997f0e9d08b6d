/*
 * Converts paths between the form stored in a project file and the absolute form used for loading.
 * The work is done on the path text, so the files need not exist.
 */
#include "document/ProjectPaths.h"

#include <algorithm>
#include <filesystem>

namespace kinovo {
namespace fs = std::filesystem;

std::string ProjectFolder(const std::string& projectPath)
{
    std::error_code ignored;
    // A bare file name has no parent folder, so the path is made absolute first.
    fs::path absolute = fs::absolute(fs::path(projectPath), ignored);
    return absolute.lexically_normal().parent_path().string();
}

std::string RelativeToFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || !fs::path(path).is_absolute() || folder.empty()) {
        return path;
    }
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(fs::path(folder).lexically_normal());
    // An empty result means that no relative form exists.
    if (relative.empty()) {
        return path;
    }
    const std::string text = relative.generic_string();
    // From /p/run, /p/geo/arm.geo gives "../geo/arm.geo" and /p/run/model.so gives "./model.so".
    if (text.rfind("..", 0) == 0) {
        return text;
    }
    return "./" + text;
}

std::string ResolveInFolder(const std::string& stored, const std::string& folder)
{
    std::string text = stored;
    // Done before the path is built, because "\" is an ordinary character in a POSIX path.
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path path(text);
    if (path.is_relative()) {
        path = fs::path(folder) / path;
    }
    return path.lexically_normal().string();
}

std::string FileExtension(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    // "model.old.dyn" gives "dyn"; a name ending in "." gives an empty text.
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FolderWithSeparator(const std::string& path)
{
    const std::string folder = fs::path(path).parent_path().string();
    if (folder.empty() || folder.back() == '/') {
        return folder;
    }
    return folder + "/";
}

} // namespace kinovo
