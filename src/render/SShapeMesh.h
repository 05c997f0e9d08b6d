#pragma once
// A unit mesh of a curved shape: interleaved normal and vertex floats (n.x n.y n.z v.x v.y
// v.z per vertex) and triangles wound outward. Its id names it for the GL objects that a
// context keeps of it; no two meshes ever share an id.

#include <GL/gl.h>

#include <cstdint>
#include <vector>

struct SShapeMesh {
    SShapeMesh();

    std::uint64_t id;
    std::vector<GLfloat> normalsAndVertices;
    std::vector<GLuint> indices;

    int VertexCount() const { return static_cast<int>(normalsAndVertices.size() / 6); }
};
