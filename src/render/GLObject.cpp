/*
 * Walks the tree of drawables depth first. Each node multiplies its pose into the current matrix,
 * draws itself, then draws its children relative to that pose.
 */
#include "render/GLObject.h"

#include "geometry/SMatrix3x3.h"
#include "geometry/STriplet.h"

GLObject::GLObject(const SMatrix3x3* orientation, const STriplet* position)
    : orientation(orientation), position(position)
{
}

GLObject::~GLObject() = default;

void GLObject::draw(SGLInterface& gl, float quality) const
{
    if (position != nullptr || orientation != nullptr) {
        // Column-major: row r, column c at 4c + r.
        GLfloat matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (position != nullptr) {
            for (int i = 0; i < 3; ++i) {
                // Elements 12 to 14 form the fourth column, the translation. With the rotation in
                // the upper 3 x 3, a point is rotated first and then moved.
                matrix[12 + i] = static_cast<GLfloat>(position->Get(i));
            }
        }
        if (orientation != nullptr) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    matrix[4 * c + r] = static_cast<GLfloat>(orientation->Get(r, c));
                }
            }
        }
        gl.MultMatrixf(matrix);
    }
    drawSelf(gl, quality);
    for (const std::unique_ptr<GLObject>& child : children) {
        // Gives each child the parent's frame afresh, so one child's transforms don't reach its
        // siblings.
        gl.PushMatrix();
        child->draw(gl, quality);
        gl.PopMatrix();
    }
}

int GLObject::addChild(std::unique_ptr<GLObject> child)
{
    children.push_back(std::move(child));
    return static_cast<int>(children.size());
}

void GLObject::clearChildren()
{
    children.clear();
}

// A quality of 0.33 with base 48 gives 15.84, hence 15.
int TessellationCount(float quality, int base)
{
    return static_cast<int>(quality * static_cast<float>(base));
}
