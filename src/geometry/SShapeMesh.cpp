#include "geometry/SShapeMesh.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> lastMeshId{0};
}

SShapeMesh::SShapeMesh() : id(++lastMeshId) {}
