/*
 * Gives every shape a full set of numbers after parsing, so that later readers find no absent
 * part. Each concrete shape first fills its own sizes and then hands over to SShape::Complete for
 * position, orientation and colour. Values already present are kept, and the numbers created for
 * gaps belong to the handler.
 */
#include "geometry/SShape.h"

#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"

#include <string>
#include <utility>

namespace {

void CompleteNumber(SNumber*& number, SNumberHandler& handler, double missingValue)
{
    if (number == nullptr)
        number = handler.Adopt(std::make_unique<SConstantNumber>(missingValue));
}

} // namespace

SShape::SShape() = default;
SShape::~SShape() = default;

bool SShape::Complete(SNumberHandler& handler)
{
    if (!position)
        position = std::make_unique<STriplet>();
    if (!orientation)
        orientation = std::make_unique<SMatrix3x3>();
    if (!color)
        color = std::make_unique<SColor>();
    // Called for parts that were given as well, since a number list may have left single elements
    // absent.
    position->Complete(handler);
    orientation->Complete(handler);
    color->Complete(handler);
    return true;
}

SSphere::SSphere() = default;

char* SSphere::Describe(char* buffer, int capacity) const
{
    return CopyDescription("", buffer, capacity);
}

bool SSphere::Complete(SNumberHandler& handler)
{
    CompleteNumber(radius, handler, 1);
    return SShape::Complete(handler);
}

SCylinder::SCylinder() = default;

char* SCylinder::Describe(char* buffer, int capacity) const
{
    return CopyDescription("", buffer, capacity);
}

bool SCylinder::Complete(SNumberHandler& handler)
{
    CompleteNumber(radius, handler, 1);
    CompleteNumber(length, handler, 1);
    return SShape::Complete(handler);
}

SBlock::SBlock() = default;

char* SBlock::Describe(char* buffer, int capacity) const
{
    return CopyDescription("", buffer, capacity);
}

bool SBlock::Complete(SNumberHandler& handler)
{
    CompleteNumber(xlength, handler, 1);
    CompleteNumber(ylength, handler, 1);
    CompleteNumber(zlength, handler, 1);
    return SShape::Complete(handler);
}

SXof::SXof() = default;
SXof::~SXof() = default;

char* SXof::Describe(char* buffer, int capacity) const
{
    return CopyDescription("", buffer, capacity);
}

bool SXof::Complete(SNumberHandler& handler)
{
    // Has to be noted before SShape::Complete creates a default colour; after that, a given and a
    // default colour look alike.
    colorGiven = color != nullptr;
    meshFile.Complete(handler);
    // An absent scale becomes (1, 1, 1), which leaves the mesh at its own size.
    if (!scale) {
        scale = std::make_unique<STriplet>();
        for (int i = 0; i < 3; ++i)
            scale->Set(i, handler.Adopt(std::make_unique<SConstantNumber>(1.0)));
    }
    scale->Complete(handler);
    return SShape::Complete(handler);
}

void SXof::SetMesh(std::shared_ptr<const SMeshPieces> readMesh)
{
    mesh = std::move(readMesh);
    // Tests the member, as `readMesh` is empty after the move. Passing null removes the mesh and
    // sets the count to 0.
    triangles.count = mesh ? mesh->TriangleCount() : 0;
}

char* SMeshTriangles::Describe(char* buffer, int capacity) const
{
    return CopyDescription(std::to_string(count), buffer, capacity);
}
