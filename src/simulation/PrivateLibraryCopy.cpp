#include "simulation/PrivateLibraryCopy.h"

#include "simulation/PrivateFolder.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace kinovo {

namespace {

namespace fs = std::filesystem;

// dlopen searches the library path for a name without a slash; a simulation file is
// always the file the user named.
std::string PathForLoader(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// Links every entry of `source`'s folder except `source` itself into `folder`.
bool LinkNeighbours(const fs::path& source, const fs::path& folder)
{
    std::error_code error;
    const fs::path origin = fs::absolute(source, error).parent_path();
    if (error) {
        return false;
    }
    for (fs::directory_iterator entry(origin, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename() == source.filename()) {
            continue;
        }
        fs::create_symlink(entry->path(), folder / entry->path().filename(), error);
        if (error) {
            return false;
        }
    }
    return !error;
}

// A private folder holding a copy of `path` under its own name and links to its
// neighbours; nothing when it cannot be made.
std::optional<PrivateFolder> PrivateCopy(const fs::path& path, fs::path& copy)
{
    std::string ignored;
    std::optional<PrivateFolder> folder = PrivateFolder::Create("model", ignored);
    if (!folder) {
        return std::nullopt;
    }
    copy = fs::path(folder->Path()) / path.filename();
    std::error_code error;
    fs::copy_file(path, copy, error);
    if (error || !LinkNeighbours(path, folder->Path())) {
        return std::nullopt;
    }
    return folder;
}

} // namespace

void* OpenLibraryPrivately(const std::string& path)
{
    void* handle = nullptr;
    {
        fs::path copy;
        if (const std::optional<PrivateFolder> folder = PrivateCopy(path, copy)) {
            handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (handle == nullptr) {
        dlerror();
        handle = dlopen(PathForLoader(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return handle;
}

} // namespace kinovo
