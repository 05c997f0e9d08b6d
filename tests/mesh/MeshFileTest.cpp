// Mesh files read into triangle meshes, and the cache that shares them.

#include "common/CubeMeshFiles.h"
#include "mesh/MeshCache.h"
#include "mesh/MeshFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using kinovo::mesh::MeshCache;
using kinovo::mesh::MeshFileResult;
using kinovo::mesh::ReadMeshFile;

class MeshFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six trailing X's in place, so the pattern has to be a writable
        // string that ends in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "kinovo-mesh-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Taken over after the assertion, so folder holds the name that was really created and not
        // the bare pattern.
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string File(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

// The corners' bounds, and whether every normal is unit length and points away from the
// cube's centre (a cube centred on the origin).
struct MeshShape {
    // The bounds start inside out, so the first corner replaces both. A mesh without vertices
    // would leave low above high.
    float low[3] = {1e30f, 1e30f, 1e30f};
    float high[3] = {-1e30f, -1e30f, -1e30f};
    bool normalsOutwardAndUnit = true;
};

// Walks the vertices of all pieces and gathers one set of bounds and one verdict on the normals.
// The outward test takes the position as the direction from the centre, so it holds for a convex
// shape around the origin and not for a shifted one.
MeshShape ShapeOf(const SMeshPieces& pieces)
{
    MeshShape shape;
    for (const SShapeMesh& mesh : pieces.pieces) {
        for (int v = 0; v < mesh.VertexCount(); ++v) {
            // A vertex is six floats, normal first and position after it, so vertex 2 has its
            // normal at 12 and its position at 15.
            const float* n = &mesh.normalsAndVertices[6 * static_cast<std::size_t>(v)];
            const float* p = n + 3;
            double length = 0;
            double outward = 0;
            for (int axis = 0; axis < 3; ++axis) {
                shape.low[axis] = std::min(shape.low[axis], p[axis]);
                shape.high[axis] = std::max(shape.high[axis], p[axis]);
                // Sums the squared length. For the normal (0, 0, 1) at corner (1, 1, 1) both sums
                // come to 1: unit length, and pointing outward.
                length += n[axis] * n[axis];
                outward += n[axis] * p[axis];
            }
            // Once a vertex fails, the flag stays false whatever follows. Comparing the squared
            // length with 1 needs no square root.
            shape.normalsOutwardAndUnit = shape.normalsOutwardAndUnit && std::abs(length - 1) < 1e-5 && outward > 0;
        }
    }
    return shape;
}

struct CubeFormat {
    const char* name;
    const char* file;
    // A std::function takes both the plain writers and the lambdas that fix WriteCubeObj's extra
    // argument.
    std::function<void(const std::string&, float)> write;
    // Generated normals are not bit for bit equal for a face's two triangles, so not
    // every shared corner joins: at most the 36 corners of the triangles are kept.
    int mostVertices = 24;
};

// Joins the directory fixture with the parameter, so each format writes its cube into a fresh
// directory.
class CubeFormats : public MeshFileTest, public ::testing::WithParamInterface<CubeFormat> {};

TEST_P(CubeFormats, ReadIntoTwelveOutwardTrianglesOfTheCubesSize)
{
    const std::string path = File(GetParam().file);
    // Edge 2 around the origin puts the corners at -1 and 1, the bounds expected below.
    GetParam().write(path, 2.0f);
    const MeshFileResult read = ReadMeshFile(path, true);
    ASSERT_NE(read.mesh, nullptr) << read.error;
    ASSERT_EQ(read.mesh->pieces.size(), 1u) << "a small mesh stays whole";
    const SShapeMesh& mesh = read.mesh->pieces[0];
    EXPECT_EQ(mesh.TriangleCount(), 12u);
    // Corners shared by triangles of one normal are joined: 4 per face, not 6.
    EXPECT_GE(mesh.VertexCount(), 24);
    // The upper limit is 24 where all equal corners join (6 faces of 4) and 36 where none need to
    // (12 triangles of 3).
    EXPECT_LE(mesh.VertexCount(), GetParam().mostVertices);
    const MeshShape shape = ShapeOf(*read.mesh);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(shape.low[axis], -1.0f);
        EXPECT_FLOAT_EQ(shape.high[axis], 1.0f);
    }
    EXPECT_TRUE(shape.normalsOutwardAndUnit);
    EXPECT_TRUE(mesh.colors.empty()) << "the file has no colours of its own";
    // Joining corners renumbers them, so an index left from before the joining would point past
    // the shortened vertex list.
    for (std::uint32_t index : mesh.indices) {
        EXPECT_LT(index, static_cast<std::uint32_t>(mesh.VertexCount()));
    }
}

// Both STL variants are written under the same name, so the reader has to tell text from binary by
// the content. The last argument turns the format's name into the test's suffix, which must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, CubeFormats,
    ::testing::Values(CubeFormat{"AsciiStl", "cube.stl", kinovo::test::WriteCubeStlAscii},
                      CubeFormat{"BinaryStl", "cube.stl", kinovo::test::WriteCubeStlBinary},
                      CubeFormat{"ObjWithNormals", "cube.obj",
                                 [](const std::string& p, float e) { kinovo::test::WriteCubeObj(p, e, true); }},
                      CubeFormat{"ObjWithoutNormals", "cube.obj",
                                 [](const std::string& p, float e) { kinovo::test::WriteCubeObj(p, e, false); }, 36},
                      CubeFormat{"Ply", "cube.ply", kinovo::test::WriteCubePly, 36},
                      CubeFormat{"DirectX", "cube.x", kinovo::test::WriteCubeX, 36},
                      CubeFormat{"Gltf", "cube.gltf", kinovo::test::WriteCubeGltf, 36}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshFileTest, MaterialColoursAreCarriedOnlyWhenTheShapeAsksForThem)
{
    // Three different values, each exact in binary, so swapped channels would show.
    const float orange[3] = {1.0f, 0.5f, 0.25f};
    kinovo::test::WriteCubeObj(File("painted.obj"), 1.0f, true, orange);
    const MeshFileResult coloured = ReadMeshFile(File("painted.obj"), true);
    ASSERT_NE(coloured.mesh, nullptr) << coloured.error;
    const SShapeMesh& painted = coloured.mesh->pieces.at(0);
    // Colours are three floats per vertex, in vertex order, beside the six floats of normal and
    // position.
    ASSERT_EQ(painted.colors.size(), 3u * static_cast<std::size_t>(painted.VertexCount()));
    EXPECT_FLOAT_EQ(painted.colors[0], 1.0f);
    EXPECT_FLOAT_EQ(painted.colors[1], 0.5f);
    EXPECT_FLOAT_EQ(painted.colors[2], 0.25f);
    // The same file with the flag off: the colours are dropped although the file has them.
    const MeshFileResult plain = ReadMeshFile(File("painted.obj"), false);
    ASSERT_NE(plain.mesh, nullptr) << plain.error;
    EXPECT_TRUE(plain.mesh->pieces.at(0).colors.empty());
}

// A failed read is reported through the result: a null mesh together with a text in error. Each
// case is checked for both.
TEST_F(MeshFileTest, FilesThatAreNoMeshSayWhy)
{
    std::ofstream(File("notes.stl")) << "these are not the triangles you are looking for\n";
    std::ofstream(File("empty.obj")) << "# nothing\n";
    // A directory with a mesh file's extension: the path exists, so it has to be told apart from a
    // missing file.
    std::filesystem::create_directory(File("folder.stl"));
    const struct {
        std::string path;
        const char* reason;  // a part of the error, where it is ours
    } cases[] = {
        {File("missing.stl"), "no such file"},
        {File("folder.stl"), "not a regular file"},
        {File("notes.stl"), ""},
        {File("empty.obj"), ""},
    };
    for (const auto& c : cases) {
        const MeshFileResult read = ReadMeshFile(c.path, true);
        EXPECT_EQ(read.mesh, nullptr) << c.path;
        EXPECT_FALSE(read.error.empty()) << c.path;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.path << ": " << read.error;
    }
}

TEST_F(MeshFileTest, MeshesAboveTheTriangleLimitAreRefused)
{
    kinovo::test::WriteCubeStlBinary(File("cube.stl"), 1.0f);
    // The limit itself is allowed: the cube's 12 triangles pass a limit of 12 and fail one of 11.
    EXPECT_NE(ReadMeshFile(File("cube.stl"), true, 12).mesh, nullptr);
    const MeshFileResult refused = ReadMeshFile(File("cube.stl"), true, 11);
    EXPECT_EQ(refused.mesh, nullptr);
    EXPECT_NE(refused.error.find("12 triangles, more than the 11"), std::string::npos) << refused.error;
}

TEST_F(MeshFileTest, CacheSharesAMeshUntilTheFileChanges)
{
    const std::string path = File("part.stl");
    kinovo::test::WriteCubeStlAscii(path, 1.0f);
    MeshCache& cache = MeshCache::Shared();
    // Holding this pointer keeps the mesh alive for the whole test. Without it the mesh would be
    // freed between the reads, and comparing addresses would prove nothing.
    const auto first = cache.Read(path, true).mesh;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Read(path, true).mesh, first) << "an unchanged file is not read again";

    kinovo::test::WriteCubeStlAscii(path, 4.0f);
    // A rewrite within the file system's time resolution keeps the size: move the time on.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    const auto second = cache.Read(path, true).mesh;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Edge 4 reaches 2 from the centre where the first cube reached 0.5, so the new content was
    // read.
    EXPECT_FLOAT_EQ(ShapeOf(*second).high[0], 2.0f);
}

TEST_F(MeshFileTest, CacheKeepsNoMeshAliveByItself)
{
    const std::string path = File("part.stl");
    kinovo::test::WriteCubeStlAscii(path, 1.0f);
    // The result of Read is a temporary that dies at the end of this statement, leaving just the
    // weak pointer. Had the cache kept a shared pointer of its own, the mesh would still be there
    // on the next line.
    std::weak_ptr<const SMeshPieces> watched = MeshCache::Shared().Read(path, true).mesh;
    EXPECT_TRUE(watched.expired());
}

} // namespace
