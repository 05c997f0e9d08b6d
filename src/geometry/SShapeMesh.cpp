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
