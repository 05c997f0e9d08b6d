/*
 * Turns the body tree of a module into a matching tree of drawables and draws it. The drawables
 * get pointers to the model's orientations and positions, so a model posed anew needs no new
 * build, but it must outlive the tree or be followed by clear. The frustum values are merely held
 * and checked here; the view reads them for its projection.
 */
#include "render/S3D_GL.h"

#include "geometry/SBody.h"
#include "geometry/SGeometry.h"
#include "geometry/SModule.h"
#include "geometry/SShape.h"
#include "render/GLShapes.h"

namespace {

// A near plane at or behind the eye gives no usable projection, so it is refused too.
bool AcceptFrontPlane(S3D_GL& scene, float v)
{
    // Equal planes are refused as well: with back at 1500, a front of 1500 fails and 1499 passes.
    return v > 0 && v < scene.backPlane.Get();
}

bool AcceptBackPlane(S3D_GL& scene, float v)
{
    return v > 0 && v > scene.frontPlane.Get();
}

bool AcceptFieldOfView(S3D_GL&, float v)
{
    return v >= 0.1f && v <= 180;
}

bool AcceptQuality(S3D_GL&, float v)
{
    return v > 0 && v <= 1;
}

// Tries the known kinds of shape in turn and returns null for one that cannot be drawn. Sizes are
// tested before they are dereferenced, because a shape may lack them.
std::unique_ptr<GLObject> ShapeDrawable(const SShape& shape)
{
    const SMatrix3x3* orientation = shape.orientation.get();
    const STriplet* position = shape.position.get();
    // A completed model has every size and colour; a shape still missing one is skipped.
    if (!shape.color) {
        return nullptr;
    }
    if (const auto* cylinder = dynamic_cast<const SCylinder*>(&shape)) {
        if (!cylinder->radius || !cylinder->length) {
            return nullptr;
        }
        return std::make_unique<GLCylinder>(orientation, position, *cylinder->radius, *cylinder->length,
                                            *shape.color);
    }
    if (const auto* sphere = dynamic_cast<const SSphere*>(&shape)) {
        if (!sphere->radius) {
            return nullptr;
        }
        return std::make_unique<GLSphere>(orientation, position, *sphere->radius, *shape.color);
    }
    if (const auto* block = dynamic_cast<const SBlock*>(&shape)) {
        if (!block->xlength || !block->ylength || !block->zlength) {
            return nullptr;
        }
        return std::make_unique<GLBlock>(orientation, position, *block->xlength, *block->ylength, *block->zlength,
                                         *shape.color);
    }
    if (const auto* meshShape = dynamic_cast<const SXof*>(&shape)) {
        if (!meshShape->mesh || !meshShape->scale) {
            return nullptr;  // a mesh that could not be read draws as nothing
        }
        return std::make_unique<GLMeshShape>(orientation, position, *meshShape->scale, *shape.color,
                                             meshShape->mesh);
    }
    // A kind of shape not handled above draws as nothing.
    return nullptr;
}

void AddShapeDrawables(GLBody& drawable, const std::vector<std::unique_ptr<SShape>>& shapes)
{
    for (const std::unique_ptr<SShape>& shape : shapes) {
        // Shapes without a drawable are dropped here, so no null child enters the tree from this
        // loop.
        if (std::unique_ptr<GLObject> shapeDrawable = ShapeDrawable(*shape)) {
            drawable.addChild(std::move(shapeDrawable));
        }
    }
}

} // namespace

S3D_GL::S3D_GL()
    : frontPlane(*this, 0.5f, AcceptFrontPlane),
      backPlane(*this, 1500.0f, AcceptBackPlane),
      fieldOfView(*this, 45.0f, AcceptFieldOfView),
      quality(*this, 0.4f, AcceptQuality),
      rootBody(nullptr, nullptr, nullptr)
{
}

S3D_GL::~S3D_GL() = default;

bool S3D_GL::build(const SModule& module)
{
    // Building again replaces the earlier tree instead of adding to it. The result is true even
    // for a module without bodies.
    clear();
    for (const std::unique_ptr<SBody>& body : module.bodies) {
        rootBody.addChild(bodyDrawable(*body));
    }
    return true;
}

void S3D_GL::clear()
{
    // Has to happen before the model is destroyed, since the drawables point into it.
    rootBody.clearChildren();
}

void S3D_GL::drawScene(SGLInterface& gl) const
{
    gl.Enable(GL_DEPTH_TEST);
    // Quality is read at each draw, so a change shows in the next frame without a new build.
    rootBody.draw(gl, quality.Get());
    gl.Disable(GL_DEPTH_TEST);
}

std::unique_ptr<GLBody> S3D_GL::bodyDrawable(const SBody& body) const
{
    // Calls itself for the child bodies, so the drawables nest as the bodies do; a body without
    // children ends the recursion.
    auto drawable = std::make_unique<GLBody>(body.orientation.get(), body.position.get(), body.axisLength);
    AddShapeDrawables(*drawable, body.shapes);
    // Read while building, so switching it takes effect at the next build.
    if (drawComponents) {
        for (const std::unique_ptr<SGeometry>& component : body.components) {
            AddShapeDrawables(*drawable, component->shapes);
        }
    }
    for (const std::unique_ptr<SBody>& child : body.children) {
        drawable->addChild(bodyDrawable(*child));
    }
    return drawable;
}
