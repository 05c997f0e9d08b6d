/*
 * Looks a mesh up by its path and colour choice and hands out the kept one while the file's stamp
 * still matches and some holder keeps the mesh alive. Otherwise the file is read and the entry
 * replaced.
 */
#include "mesh/MeshCache.h"

#include <filesystem>
#include <system_error>

namespace kinovo::mesh {
namespace {

// The file's modification time and size; false when it cannot be asked.
bool Stamp(const std::string& path, std::int64_t& modified, std::uintmax_t& size)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        return false;
    }
    size = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    modified = time.time_since_epoch().count();
    return true;
}

} // namespace

MeshCache& MeshCache::Shared()
{
    static MeshCache cache;
    return cache;
}

MeshFileResult MeshCache::Read(const std::string& path, bool fileColours)
{
    std::int64_t modified = 0;
    std::uintmax_t size = 0;
    // Stamped before the read: a file rewritten meanwhile is kept under its old stamp, so the next
    // call reads it again.
    const bool stamped = Stamp(path, modified, size);
    // Held through the read too, so two callers wanting the same file don't both read it.
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(path, fileColours);
    if (stamped) {
        const auto found = entries.find(key);
        if (found != entries.end() && found->second.modified == modified && found->second.size == size) {
            if (std::shared_ptr<const SMeshPieces> kept = found->second.mesh.lock()) {
                return {std::move(kept), {}};
            }
        }
    }
    MeshFileResult result = ReadMeshFile(path, fileColours);
    if (result.mesh && stamped) {
        entries[key] = Entry{modified, size, result.mesh};
    } else {
        // A failed read leaves no entry, so the next call tries again.
        entries.erase(key);
    }
    return result;
}

} // namespace kinovo::mesh
