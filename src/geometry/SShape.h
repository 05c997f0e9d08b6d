#pragma once
// The primitive shapes a body or component carries. A shape's frame is given relative
// to its body: a local point x lies at R * x + p in the body's frame.

#include "geometry/SFilename.h"
#include "geometry/SMatrix3x3.h"
#include "geometry/SObject.h"
#include "geometry/SShapeMesh.h"
#include "geometry/STriplet.h"

#include <cstddef>
#include <memory>

class SNumber;

class SShape : public SObject {
public:
    ~SShape() override;

    // Creates what is absent and completes it: origin, identity, white.
    bool Complete(SNumberHandler& handler) override;

    std::unique_ptr<STriplet> position;
    std::unique_ptr<SMatrix3x3> orientation;
    std::unique_ptr<SColor> color;

protected:
    SShape();
};

// A sphere of `radius` centred at the shape's origin.
class SSphere : public SShape {
public:
    SSphere();
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler& handler) override;

    SNumber* radius = nullptr;
};

// A closed cylinder along the local z axis, centred at the origin, `length` long.
class SCylinder : public SShape {
public:
    SCylinder();
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler& handler) override;

    SNumber* radius = nullptr;
    SNumber* length = nullptr;
};

// A box centred at the origin with its edges along the local axes.
class SBlock : public SShape {
public:
    SBlock();
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler& handler) override;

    SNumber* xlength = nullptr;
    SNumber* ylength = nullptr;
    SNumber* zlength = nullptr;
};

// The number of triangles of the mesh read for a mesh-file shape, as the model tree shows it.
class SMeshTriangles : public SObject {
public:
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler&) override { return true; }

    std::size_t count = 0;
};

// A shape from a mesh file, drawn scaled in the shape's frame. The file is read after the
// geometry is parsed (the parser only names it); `mesh` stays null when it cannot be read.
class SXof : public SShape {
public:
    SXof();
    ~SXof() override;
    char* Describe(char* buffer, int capacity) const override;
    // Absent scale becomes (1, 1, 1); an absent path the empty string.
    bool Complete(SNumberHandler& handler) override;

    // Sets the mesh read for the shape (null: none), and the triangle count with it.
    void SetMesh(std::shared_ptr<const SMeshPieces> readMesh);

    SFilename meshFile;
    std::unique_ptr<STriplet> scale;
    // Whether the file gave a colour; without one the mesh file's own colours are drawn.
    bool colorGiven = false;
    std::shared_ptr<const SMeshPieces> mesh;
    SMeshTriangles triangles;
};
