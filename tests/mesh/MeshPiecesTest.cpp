// Large meshes cut into pieces of nearby triangles: nothing lost, nothing added, each
// piece a compact part of the whole.

#include "mesh/MeshPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace {

using kinovo::mesh::CutIntoPieces;

// A flat n x n grid of unit squares in z = 0, two triangles each, coloured by x.
SShapeMesh Grid(int n, bool coloured)
{
    SShapeMesh mesh;
    // n squares in a row need n + 1 vertices, so both loops run up to n inclusive. Grid(4) has 25
    // vertices and 32 triangles.
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            mesh.normalsAndVertices.insert(mesh.normalsAndVertices.end(),
                                           {0, 0, 1, static_cast<float>(x), static_cast<float>(y), 0});
            if (coloured) {
                mesh.colors.insert(mesh.colors.end(), {static_cast<float>(x) / n, 0, 0});
            }
        }
    }
    // Rows are n + 1 vertices long: with n = 4, at(1, 2) is 2 * 5 + 1 = 11.
    const auto at = [n](int x, int y) { return static_cast<std::uint32_t>(y * (n + 1) + x); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Both triangles run counterclockwise seen from +z, matching the normal, and share the
            // diagonal from (x, y) to (x + 1, y + 1).
            mesh.indices.insert(mesh.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            mesh.indices.insert(mesh.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return mesh;
}

// Every triangle as its corners' positions and colours, in order.
using Corners = std::array<float, 18>;

// Writes the triangles out by value, so that meshes with different vertex numbering and triangle
// order can be compared. A multiset keeps duplicates, so a triangle present twice is noticed. The
// order of the three corners still counts.
std::multiset<Corners> TrianglesOf(const SShapeMesh& mesh)
{
    std::multiset<Corners> triangles;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        Corners corners{};
        for (int c = 0; c < 3; ++c) {
            const std::size_t v = mesh.indices[3 * t + c];
            for (int axis = 0; axis < 3; ++axis) {
                // The 3 skips the normal, which is not compared.
                corners[6 * c + axis] = mesh.normalsAndVertices[6 * v + 3 + axis];
                corners[6 * c + 3 + axis] = mesh.colors.empty() ? 0 : mesh.colors[3 * v + axis];
            }
        }
        triangles.insert(corners);
    }
    return triangles;
}

TEST(MeshPieces, ASmallMeshStaysWhole)
{
    const SShapeMesh grid = Grid(4, false);
    const std::uint64_t id = grid.id;
    // 4 x 4 squares give 32 triangles, exactly the limit, so a mesh at the limit is not cut.
    const SMeshPieces pieces = CutIntoPieces(Grid(4, false), 32);
    ASSERT_EQ(pieces.pieces.size(), 1u);
    EXPECT_EQ(pieces.pieces[0].TriangleCount(), 32u);
    // The id belongs to a separately built grid of equal content: equal data does not mean an
    // equal id.
    EXPECT_NE(pieces.pieces[0].id, id);
}

TEST(MeshPieces, ALargeMeshIsCutWithoutLosingOrAddingATriangle)
{
    for (const bool coloured : {false, true}) {
        // Built a second time because the other grid is handed over to the cut.
        const SShapeMesh whole = Grid(32, coloured);  // 2,048 triangles
        const SMeshPieces pieces = CutIntoPieces(Grid(32, coloured), 64);
        // Full pieces of 64 would make 32 of them; the test asks for far fewer and leaves the
        // cutter room.
        EXPECT_GT(pieces.pieces.size(), 8u);
        EXPECT_EQ(pieces.TriangleCount(), whole.TriangleCount());
        std::multiset<Corners> together;
        for (const SShapeMesh& piece : pieces.pieces) {
            EXPECT_EQ(piece.colors.size(), coloured ? 3u * piece.VertexCount() : 0u);
            for (std::uint32_t index : piece.indices) {
                // An assertion, because TrianglesOf below uses these indices without checking
                // them.
                ASSERT_LT(index, static_cast<std::uint32_t>(piece.VertexCount()));
            }
            const std::multiset<Corners> own = TrianglesOf(piece);
            together.insert(own.begin(), own.end());
            // Compact: a piece spans a small part of the 32 x 32 grid.
            float low = 1e9f, high = -1e9f;
            for (int v = 0; v < piece.VertexCount(); ++v) {
                low = std::min(low, piece.normalsAndVertices[6 * static_cast<std::size_t>(v) + 3]);
                high = std::max(high, piece.normalsAndVertices[6 * static_cast<std::size_t>(v) + 3]);
            }
            // Measured along x: half the grid's 32 plus one square.
            EXPECT_LE(high - low, 17.0f);
        }
        EXPECT_EQ(together, TrianglesOf(whole));
    }
}

} // namespace
