#pragma once
// Mesh files (STL, OBJ with its MTL colours, PLY, glTF/GLB, DirectX .x and whatever else
// Assimp reads) read into one triangle mesh per file, in the file's own units and axes.

#include "geometry/SShapeMesh.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kinovo::mesh {

// Larger meshes are refused: their vertex arrays alone would take gigabytes.
inline constexpr std::size_t kMaxTriangles = 5'000'000;
// A mesh of more triangles is cut into pieces of about this many.
inline constexpr std::size_t kPieceTriangles = 8192;

struct MeshFileResult {
    std::shared_ptr<const SMeshPieces> mesh;  // null when the file could not be read
    std::string error;                       // why not, for the log
};

// Reads `path`: every mesh of the file, placed by its node's transform, triangulated,
// identical vertices joined, normals generated where the file has none, cut into pieces of
// nearby triangles (by a grid over its bounds) when it is large. With
// `fileColours` the mesh carries a colour per vertex when the file has colours of its own
// (vertex colours, or materials' diffuse colours other than the reader's default). A mesh
// of more than `maxTriangles` is refused.
MeshFileResult ReadMeshFile(const std::string& path, bool fileColours, std::size_t maxTriangles = kMaxTriangles);

} // namespace kinovo::mesh
