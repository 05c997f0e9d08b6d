/*
 * Draws spheres, discs, cylinders and full cones by scaling stored unit meshes, and hands other
 * sizes to the wrapped drawing interface. A call picks a mesh kind, DrawScaled fetches the mesh
 * from SShapeMeshes, and the first request for a kind and its counts tessellates it. Size is not
 * part of the key, so shapes of different size share a mesh. The scale also changes the normals,
 * so the caller must have GL_NORMALIZE enabled.
 */
#include "render/SGLCachedShapes.h"

#include <array>
#include <cmath>

namespace {

using Point = std::array<GLfloat, 3>;

constexpr double kPi = 3.14159265358979323846;

// A grid of (rows + 1) x (columns + 1) vertices, each grid cell two triangles. Cells wind
// as given by the caller's corner order; a triangle with two corners at the same place (at
// a pole or an apex) has no area and is left out.
class GridBuilder {
public:
    // The vertices must be added row by row, (rows + 1) x (columns + 1) of them, before Cells is
    // called, because Cells reads their positions back.
    GridBuilder(SShapeMesh& mesh, int rows, int columns) : mesh(mesh), rows(rows), columns(columns) {}

    void Vertex(const Point& normal, const Point& point)
    {
        mesh.normalsAndVertices.insert(mesh.normalsAndVertices.end(), normal.begin(), normal.end());
        mesh.normalsAndVertices.insert(mesh.normalsAndVertices.end(), point.begin(), point.end());
    }

    // A row holds columns + 1 vertices, as the seam is stored twice: with 4 columns, row 2, column
    // 1 is vertex 2 * 5 + 1 = 11.
    GLuint At(int row, int column) const { return static_cast<GLuint>(row * (columns + 1) + column); }

    // The cell's corners (row, column), (row, column + 1), (row + 1, column + 1), (row + 1,
    // column) in `order`, as the triangles (0, 1, 2) and (0, 2, 3).
    void Cells(const std::array<int, 4>& order)
    {
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                const std::array<GLuint, 4> corners{At(i, j), At(i, j + 1), At(i + 1, j + 1), At(i + 1, j)};
                const GLuint a = corners[order[0]], b = corners[order[1]], c = corners[order[2]],
                             d = corners[order[3]];
                Triangle(a, b, c);
                Triangle(a, c, d);
            }
        }
    }

private:
    Point Position(GLuint index) const
    {
        // Each vertex takes six floats, the normal first: the position of vertex 2 starts at 15.
        const GLfloat* v = &mesh.normalsAndVertices[6 * index + 3];
        return {v[0], v[1], v[2]};
    }

    void Triangle(GLuint a, GLuint b, GLuint c)
    {
        // Exact comparison is enough, because vertices meant to coincide are computed from the
        // same angle or with a radius of exactly 0.
        if (Position(a) == Position(b) || Position(b) == Position(c) || Position(a) == Position(c)) {
            return;
        }
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }

    SShapeMesh& mesh;
    int rows;
    int columns;
};

// The angle of slice j, measured as GLU does (x = sin, y = cos); the last equals the first.
double SliceAngle(int j, int slices)
{
    // With 4 slices, j = 4 gives 0 and not 2 pi, whose sine is not exactly 0 in floating point;
    // the seam would otherwise have a hairline gap.
    return 2 * kPi * (j == slices ? 0 : j) / slices;
}

// Stacks from the north pole (z = 1) down.
void Sphere(SShapeMesh& mesh, int slices, int stacks)
{
    GridBuilder grid(mesh, stacks, slices);
    for (int i = 0; i <= stacks; ++i) {
        const double phi = kPi * i / stacks;
        // exactly on the axis at both poles, so the triangles there with no area are known
        const double ring = i == 0 || i == stacks ? 0.0 : std::sin(phi);
        const double z = i == 0 ? 1.0 : i == stacks ? -1.0 : std::cos(phi);
        for (int j = 0; j <= slices; ++j) {
            const double theta = SliceAngle(j, slices);
            const Point p{static_cast<GLfloat>(ring * std::sin(theta)), static_cast<GLfloat>(ring * std::cos(theta)),
                          static_cast<GLfloat>(z)};
            // On a unit sphere the position is also the outward normal.
            grid.Vertex(p, p);
        }
    }
    // Rows run downwards here, so this order is counter-clockwise seen from outside and survives
    // back-face culling. 8 slices and 4 stacks give 64 triangles less 8 at each pole, 48 in all.
    grid.Cells({0, 1, 2, 3});
}

// Along +z from 0 to 1, the radius going from `base` to `top`.
void Cone(SShapeMesh& mesh, double base, double top, int slices, int stacks)
{
    // The normal's z part before normalizing: 0 for a cylinder, 1 for a narrowing cone, -1 for a
    // widening one. It depends on the angle and not on the radius, so the vertices at an apex
    // still have usable normals.
    const double slope = base - top;
    const double length = std::sqrt(1 + slope * slope);
    GridBuilder grid(mesh, stacks, slices);
    for (int i = 0; i <= stacks; ++i) {
        const double z = static_cast<double>(i) / stacks;
        const double r = base + (top - base) * z;
        for (int j = 0; j <= slices; ++j) {
            const double theta = SliceAngle(j, slices);
            grid.Vertex({static_cast<GLfloat>(std::sin(theta) / length), static_cast<GLfloat>(std::cos(theta) / length),
                         static_cast<GLfloat>(slope / length)},
                        {static_cast<GLfloat>(r * std::sin(theta)), static_cast<GLfloat>(r * std::cos(theta)),
                         static_cast<GLfloat>(z)});
        }
    }
    // Rows run upwards here, the reverse of the sphere, so the corner order is reversed to keep
    // the outside in front.
    grid.Cells({0, 3, 2, 1});
}

// In the plane z = 0, radius 1, facing +z; loops from the centre out.
void Disk(SShapeMesh& mesh, int slices, int loops)
{
    GridBuilder grid(mesh, loops, slices);
    for (int k = 0; k <= loops; ++k) {
        const double r = static_cast<double>(k) / loops;
        for (int j = 0; j <= slices; ++j) {
            const double theta = SliceAngle(j, slices);
            grid.Vertex({0, 0, 1}, {static_cast<GLfloat>(r * std::sin(theta)), static_cast<GLfloat>(r * std::cos(theta)), 0});
        }
    }
    grid.Cells({0, 1, 2, 3});
}

} // namespace

SShapeMesh SShapeMeshes::Tessellate(Kind kind, int slices, int stacks)
{
    SShapeMesh mesh;
    // Counts below 1 would divide by zero in the builders; the mesh stays empty and DrawScaled
    // draws nothing.
    if (slices < 1 || stacks < 1) {
        return mesh;
    }
    switch (kind) {
    case UnitSphere:
        Sphere(mesh, slices, stacks);
        break;
    case UnitCylinder:
        Cone(mesh, 1, 1, slices, stacks);
        break;
    case ConeWidening:
        Cone(mesh, 0, 1, slices, stacks);
        break;
    case ConeNarrowing:
        Cone(mesh, 1, 0, slices, stacks);
        break;
    case UnitDisk:
        Disk(mesh, slices, stacks);
        break;
    }
    return mesh;
}

const SShapeMesh& SShapeMeshes::Mesh(Kind kind, int slices, int stacks)
{
    // The counts belong to the key because another quality needs another grid. Entries are not
    // removed here, so each new combination stays stored.
    const auto key = std::make_tuple(kind, slices, stacks);
    auto found = meshes.find(key);
    if (found == meshes.end()) {
        found = meshes.emplace(key, Tessellate(kind, slices, stacks)).first;
    }
    return found->second;
}

void SGLCachedShapes::DrawScaled(SShapeMeshes::Kind kind, int slices, int stacks, double x, double y, double z)
{
    const SShapeMesh& mesh = meshes.Mesh(kind, slices, stacks);
    if (mesh.indices.empty()) {
        return;
    }
    // The scale is confined to this mesh; without the push and pop it would carry over to the
    // shapes drawn next.
    target.PushMatrix();
    target.Scalef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
    target.DrawMesh(mesh);
    target.PopMatrix();
}

void SGLCachedShapes::Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices,
                               int givenStacks)
{
    // The sides are straight and their normals constant from bottom to top, so one stack gives the
    // same shape. The caller's count is used only when the call is passed on.
    const int stacks = 1;
    // Scaling can stretch a unit shape but not change the ratio of its two radii, so radii 2 and 1
    // go to the wrapped interface. For full cones it also gives the right normals: radius 2 and
    // height 4 turn (1, 1) into (0.5, 0.25), perpendicular to the side.
    if (height > 0 && baseRadius > 0 && baseRadius == topRadius) {
        DrawScaled(SShapeMeshes::UnitCylinder, slices, stacks, baseRadius, baseRadius, height);
    } else if (height > 0 && baseRadius == 0 && topRadius > 0) {
        DrawScaled(SShapeMeshes::ConeWidening, slices, stacks, topRadius, topRadius, height);
    } else if (height > 0 && baseRadius > 0 && topRadius == 0) {
        DrawScaled(SShapeMeshes::ConeNarrowing, slices, stacks, baseRadius, baseRadius, height);
    } else {
        target.Cylinder(quadric, baseRadius, topRadius, height, slices, givenStacks);
    }
}

void SGLCachedShapes::Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops)
{
    // A ring with a hole has no unit mesh. A full disc is flat with one normal, so one loop is
    // enough; its z scale is 1 because 0 would make the matrix singular and spoil the normals.
    if (innerRadius == 0 && outerRadius > 0) {
        DrawScaled(SShapeMeshes::UnitDisk, slices, 1, outerRadius, outerRadius, 1);
    } else {
        target.Disk(quadric, innerRadius, outerRadius, slices, loops);
    }
}

void SGLCachedShapes::Sphere(Quadric quadric, double radius, int slices, int stacks)
{
    // A negative scale would mirror the mesh and reverse its winding, so only positive radii use
    // it.
    if (radius > 0) {
        DrawScaled(SShapeMeshes::UnitSphere, slices, stacks, radius, radius, radius);
    } else {
        target.Sphere(quadric, radius, slices, stacks);
    }
}
