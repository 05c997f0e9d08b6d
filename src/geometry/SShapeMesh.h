#pragma once
// A triangle mesh as the scene draws it: interleaved normal and vertex floats (n.x n.y n.z
// v.x v.y v.z per vertex), triangles wound outward, and optionally a colour per vertex (r g
// b; empty: drawn in the shape's colour). The unit meshes of the curved shapes and the
// meshes read from files share it. Its id names it for the GL objects that a context keeps
// of it; no two meshes ever share an id, even when made in different modules of a process.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SShapeMesh {
    SShapeMesh();

    std::uint64_t id;
    std::vector<float> normalsAndVertices;
    std::vector<std::uint32_t> indices;
    std::vector<float> colors;

    int VertexCount() const { return static_cast<int>(normalsAndVertices.size() / 6); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
};

// A mesh read from a file, as pieces of nearby triangles, each a mesh of its own: a context
// that draws only a band of the frame skips the pieces that land wholly outside it.
struct SMeshPieces {
    std::vector<SShapeMesh> pieces;

    std::size_t TriangleCount() const;
    std::size_t VertexCount() const;
};
