// Reading mesh files: a binary STL of a million triangles read into the scene's mesh
// (Assimp's reading, triangulation, normals, the joining of identical vertices and the
// cutting into pieces), and the memory the mesh then takes per triangle. The sphere's
// facets each have their own normal, so no vertex is shared, as in most CAD exports.

#include "common/SphereStl.h"
#include "mesh/MeshFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_ReadBinaryStl(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "kinovo-bench-sphere.stl").string();
    WriteSphereStl(path, bands);
    std::size_t triangles = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const kinovo::mesh::MeshFileResult read = kinovo::mesh::ReadMeshFile(path, false);
        if (!read.mesh) {
            state.SkipWithError(read.error.c_str());
            break;
        }
        triangles = read.mesh->TriangleCount();
        bytes = 0;
        for (const SShapeMesh& piece : read.mesh->pieces) {
            bytes += (piece.normalsAndVertices.size() + piece.colors.size()) * sizeof(float) +
                     piece.indices.size() * sizeof(std::uint32_t);
        }
        benchmark::DoNotOptimize(read.mesh.get());
    }
    std::filesystem::remove(path);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["bytes_per_triangle"] = triangles > 0 ? static_cast<double>(bytes) / triangles : 0;
}
// 708 bands: 1,002,528 triangles.
BENCHMARK(BM_ReadBinaryStl)->Arg(354)->Arg(708)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
