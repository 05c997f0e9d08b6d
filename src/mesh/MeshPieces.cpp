/*
 * Divides a large mesh into pieces by laying a grid over its bounds and giving each triangle to
 * the cell that holds its centre. A counting sort brings the triangles of a cell together, and
 * Piece then copies each non-empty run into a mesh with its own vertex numbering. One remap table
 * serves all the pieces in turn, so each must leave it as it found it.
 */
#include "mesh/MeshPieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kinovo::mesh {
namespace {

struct Grid {
    std::array<float, 3> low{};
    std::array<float, 3> size{};
    int cells = 1;  // per axis

    // Numbers the cells with z running fastest: with 2 cells per axis, x 1, y 0, z 1 is ((1 * 2) +
    // 0) * 2 + 1 = 5.
    int CellOf(const SShapeMesh& mesh, const std::uint32_t* corners) const
    {
        int cell = 0;
        for (int axis = 0; axis < 3; ++axis) {
            float centre = 0;
            for (int corner = 0; corner < 3; ++corner) {
                centre += mesh.normalsAndVertices[6 * static_cast<std::size_t>(corners[corner]) + 3 + axis];
            }
            centre /= 3;
            // A mesh flat along an axis has size 0 there; its triangles all take cell 0 instead of
            // dividing by zero.
            const float at = size[axis] > 0 ? (centre - low[axis]) / size[axis] * static_cast<float>(cells) : 0;
            // A centre on the upper bound comes out as `cells`, one too many, and is clamped into
            // the last cell.
            cell = cell * cells + std::clamp(static_cast<int>(at), 0, cells - 1);
        }
        return cell;
    }
};

Grid GridOver(const SShapeMesh& mesh, int cells)
{
    Grid grid;
    grid.cells = cells;
    std::array<float, 3> high{};
    for (int v = 0; v < mesh.VertexCount(); ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = mesh.normalsAndVertices[6 * static_cast<std::size_t>(v) + 3 + axis];
            grid.low[axis] = v == 0 ? value : std::min(grid.low[axis], value);
            high[axis] = v == 0 ? value : std::max(high[axis], value);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        grid.size[axis] = high[axis] - grid.low[axis];
    }
    return grid;
}

// The piece of the triangles `triangles` of `whole`, with only the vertices they use.
SShapeMesh Piece(const SShapeMesh& whole, const std::vector<std::uint32_t>& triangles, std::size_t first,
                 std::size_t end, std::vector<std::uint32_t>& remap)
{
    // `remap` gives a vertex's number in this piece, or `none` until it is copied. It must arrive
    // holding `none` throughout.
    constexpr std::uint32_t none = 0xffffffffu;
    const bool coloured = !whole.colors.empty();
    SShapeMesh piece;
    piece.indices.reserve(3 * (end - first));
    for (std::size_t t = first; t < end; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t vertex = whole.indices[3 * static_cast<std::size_t>(triangles[t]) + corner];
            if (remap[vertex] == none) {
                remap[vertex] = static_cast<std::uint32_t>(piece.VertexCount());
                const auto data = whole.normalsAndVertices.begin() + 6 * static_cast<std::ptrdiff_t>(vertex);
                piece.normalsAndVertices.insert(piece.normalsAndVertices.end(), data, data + 6);
                if (coloured) {
                    const auto colour = whole.colors.begin() + 3 * static_cast<std::ptrdiff_t>(vertex);
                    piece.colors.insert(piece.colors.end(), colour, colour + 3);
                }
            }
            piece.indices.push_back(remap[vertex]);
        }
    }
    for (std::size_t t = first; t < end; ++t) {  // clear only what this piece set
        for (int corner = 0; corner < 3; ++corner) {
            remap[whole.indices[3 * static_cast<std::size_t>(triangles[t]) + corner]] = none;
        }
    }
    return piece;
}

} // namespace

SMeshPieces CutIntoPieces(SShapeMesh whole, std::size_t pieceTriangles)
{
    SMeshPieces result;
    const std::size_t triangles = whole.TriangleCount();
    if (triangles <= pieceTriangles || pieceTriangles == 0) {
        result.pieces.push_back(std::move(whole));
        return result;
    }
    // As many cells as pieces wanted, rounded up per axis: 100000 triangles at 8192 a piece ask
    // for 12.2, whose cube root 2.3 gives 3 per axis, 27 cells.
    const int cells = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(triangles) / pieceTriangles)));
    const Grid grid = GridOver(whole, cells);
    // A counting sort of the triangles by cell.
    std::vector<int> cellOf(triangles);
    std::vector<std::size_t> start(static_cast<std::size_t>(cells * cells * cells) + 1, 0);
    for (std::size_t t = 0; t < triangles; ++t) {
        cellOf[t] = grid.CellOf(whole, &whole.indices[3 * t]);
        // Counted one place up, so that the sums below make start[c] the first place of cell c and
        // start[c + 1] its end: counts 2, 0, 3 become 0, 2, 2, 5.
        ++start[static_cast<std::size_t>(cellOf[t]) + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c) {
        start[c] += start[c - 1];
    }
    std::vector<std::uint32_t> sorted(triangles);
    // A copy to advance while placing; `start` is still needed for the pieces' bounds.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < triangles; ++t) {
        sorted[next[static_cast<std::size_t>(cellOf[t])]++] = static_cast<std::uint32_t>(t);
    }
    std::vector<std::uint32_t> remap(static_cast<std::size_t>(whole.VertexCount()), 0xffffffffu);
    for (std::size_t c = 0; c + 1 < start.size(); ++c) {
        if (start[c + 1] > start[c]) {
            result.pieces.push_back(Piece(whole, sorted, start[c], start[c + 1], remap));
        }
    }
    return result;
}

} // namespace kinovo::mesh
