#pragma once
// The fast path for curved shapes: instead of GLU's call-per-vertex quadrics, unit meshes
// (sphere, cylinder, the two cones of the arrows, disk) tessellated once per slice and
// stack count and drawn as one vertex array, scaled to the live sizes of each frame. The
// views enable GL_NORMALIZE for it, so the scaled normals light correctly. Sizes that no
// unit mesh fits (a hollow disk, a truncated cone, a size at or below zero) go to GLU.
//
// For filled polygons only: the meshes are triangles, so the edges a wireframe shows
// differ from GLU's quads. Filled, the stacks of a cylinder or cone and the loops of a
// disk change nothing in the picture (the normals, and so the lit colours, are the same
// all along each slice), and one of each is drawn.

#include "render/SGLForwarder.h"

#include <map>
#include <tuple>
#include <vector>

class SShapeMeshes {
public:
    enum Kind { UnitSphere, UnitCylinder, ConeWidening, ConeNarrowing, UnitDisk };

    // Built on first use and kept.
    const SShapeMesh& Mesh(Kind kind, int slices, int stacks);

    static SShapeMesh Tessellate(Kind kind, int slices, int stacks);

private:
    std::map<std::tuple<Kind, int, int>, SShapeMesh> meshes;
};

class SGLCachedShapes : public SGLForwarder {
public:
    SGLCachedShapes(SGLInterface& target, SShapeMeshes& meshes) : SGLForwarder(target), meshes(meshes) {}

    void Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices,
                  int stacks) override;
    void Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops) override;
    void Sphere(Quadric quadric, double radius, int slices, int stacks) override;

private:
    void DrawScaled(SShapeMeshes::Kind kind, int slices, int stacks, double x, double y, double z);

    SShapeMeshes& meshes;
};
