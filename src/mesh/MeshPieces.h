#pragma once
// Cutting a large mesh into pieces of nearby triangles.

#include "geometry/SShapeMesh.h"

#include <cstddef>

namespace kinovo::mesh {

// The triangles of `whole` sorted by the cell of a grid over its bounds that holds each
// one's centre, a piece per non-empty cell, with about `pieceTriangles` per piece on
// average; a mesh of no more than that stays one piece. Vertices shared across a cell's
// border are copied into each piece that uses them.
SMeshPieces CutIntoPieces(SShapeMesh whole, std::size_t pieceTriangles);

} // namespace kinovo::mesh
