#include "geometry/SShapeMesh.h"

#include <atomic>
#include <random>

namespace {

// The ids start at a random point: kinovo-run's offscreen modules carry a copy of this
// counter of their own, and the meshes made on either side of the module boundary meet in
// one context's table of GL objects.
std::uint64_t FirstMeshId()
{
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::atomic<std::uint64_t> lastMeshId{FirstMeshId()};

} // namespace

SShapeMesh::SShapeMesh() : id(++lastMeshId) {}

std::size_t SMeshPieces::TriangleCount() const
{
    std::size_t count = 0;
    for (const SShapeMesh& piece : pieces) {
        count += piece.TriangleCount();
    }
    return count;
}

std::size_t SMeshPieces::VertexCount() const
{
    std::size_t count = 0;
    for (const SShapeMesh& piece : pieces) {
        count += static_cast<std::size_t>(piece.VertexCount());
    }
    return count;
}
