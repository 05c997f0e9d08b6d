#pragma once
// The meshes read from files, shared by every shape, view and document that draws the
// same file: a file is read again only when its modification time or size changed. The
// cache holds no mesh alive by itself; a mesh goes when the last shape using it goes.

#include "mesh/MeshFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace kinovo::mesh {

class MeshCache {
public:
    // The one cache of the process.
    static MeshCache& Shared();

    // The mesh of `path` (see ReadMeshFile), from the cache while the file is unchanged.
    MeshFileResult Read(const std::string& path, bool fileColours);

private:
    struct Entry {
        std::int64_t modified = 0;
        std::uintmax_t size = 0;
        std::weak_ptr<const SMeshPieces> mesh;
    };

    std::mutex mutex;
    std::map<std::pair<std::string, bool>, Entry> entries;
};

} // namespace kinovo::mesh
