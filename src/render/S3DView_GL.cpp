/*
 * Turns the angles, distance and look-at point of an orbiting camera into a view, and draws the
 * scene, ghosts and marker with it. The eye offset and up vector are derived values: updateVectors
 * has to run after an angle changes and before Eye or drawFrame uses them. With a context current,
 * initializeGL comes first, then resize, then drawFrame for as many frames as wanted, and
 * releaseGL before the context goes. The polygon mode last sent to the context is remembered, so
 * the code that changes it must keep that record true.
 */
#include "render/S3DView_GL.h"

#include "render/GLObject.h"
#include "render/GLTripod.h"
#include "render/S3D_GL.h"

#include <cmath>

namespace {

bool AcceptDistance(S3DView_GL&, float v)
{
    return v >= 0.1f;
}

bool AcceptPolygonMode(S3DView_GL& view, int v)
{
    if (v != GL_POINT && v != GL_LINE && v != GL_FILL) {
        return false;
    }
    view.render();  // the frame applies the new mode
    return true;
}

// The written value is a step along the screen's right, (cos theta, -sin theta, 0), and not a
// coordinate. Returning false keeps the step from being stored over the x just computed. At the
// reset azimuth of about pi, a step of 2 changes x by about -2, since the screen's right is then
// -x.
bool MoveSideways(S3DView_GL& view, float v)
{
    const float theta = view.azimuth.Get();
    view.lookAtX.Store(view.lookAtX.Get() + std::cos(theta) * v);
    view.lookAtY.Store(view.lookAtY.Get() - std::sin(theta) * v);
    return false;
}

void MoveAlong(S3DView_GL& view, const S3DView_GL::Vector& direction, float v)
{
    view.lookAtX.Store(view.lookAtX.Get() + v * direction[0]);
    view.lookAtY.Store(view.lookAtY.Get() + v * direction[1]);
    view.lookAtZ.Store(view.lookAtZ.Get() + v * direction[2]);
}

bool MoveUp(S3DView_GL& view, float v)
{
    MoveAlong(view, view.UpVector(), v);
    return false;
}

bool MoveBack(S3DView_GL& view, float v)
{
    // A positive step moves the look-at point towards the eye. The eye is derived from that point,
    // so it backs away by the same amount.
    MoveAlong(view, view.EyeOffset(), v);
    return false;
}

constexpr float kResetAzimuth = 3.141592f;
constexpr float kResetDistance = 8.0f;

} // namespace

S3DView_GL::S3DView_GL(S3D_GL& scene)
    : distance(*this, kResetDistance, AcceptDistance),
      azimuth(*this, kResetAzimuth),
      elevation(*this, 0.0f),
      polygonMode(*this, GL_FILL, AcceptPolygonMode),
      lookAtX(*this, 0.0f, MoveSideways),
      lookAtY(*this, 0.0f, MoveUp),
      lookAtZ(*this, 0.0f, MoveBack),
      scene(scene)
{
    // The vectors' initial values belong to azimuth 0, while the camera starts at about pi.
    updateVectors();
}

S3DView_GL::~S3DView_GL() = default;

void S3DView_GL::updateVectors()
{
    const float theta = azimuth.Get();
    const float phi = elevation.Get();
    // Both vectors have length 1 and are perpendicular at any angles, so the view does not
    // degenerate when looking straight along an axis, and elevation needs no limit. Azimuth pi
    // with elevation 0 gives eye offset (0, 0, 1) and up (0, -1, 0); raising the elevation to pi/2
    // gives (0, 1, 0) and (0, 0, 1).
    eyeOffset = {-std::sin(theta) * std::sin(phi), -std::cos(theta) * std::sin(phi), std::cos(phi)};
    upVector = {std::sin(theta) * std::cos(phi), std::cos(theta) * std::cos(phi), std::sin(phi)};
}

void S3DView_GL::render()
{
    // A camera without a window has no request function, and then nothing happens.
    if (renderRequest) {
        renderRequest();
    }
}

void S3DView_GL::resetCamera()
{
    elevation.Set(0.0f);
    azimuth.Set(kResetAzimuth);
    distance.Set(kResetDistance);
    // Stored directly, because Set would take the 0 as a step of no length and leave the point
    // where it is.
    lookAtX.Store(0.0f);
    lookAtY.Store(0.0f);
    lookAtZ.Store(0.0f);
    updateVectors();
    render();
}

void S3DView_GL::CopyCamera(const S3DView_GL& other)
{
    // Store bypasses the handlers: through Set, the look-at values would act as steps and the
    // polygon mode would ask for a frame.
    distance.Store(other.distance.Get());
    azimuth.Store(other.azimuth.Get());
    elevation.Store(other.elevation.Get());
    lookAtX.Store(other.lookAtX.Get());
    lookAtY.Store(other.lookAtY.Get());
    lookAtZ.Store(other.lookAtZ.Get());
    polygonMode.Store(other.polygonMode.Get());
    updateVectors();
}

void S3DView_GL::SetLookAt(const Vector& point)
{
    lookAtX.Store(point[0]);
    lookAtY.Store(point[1]);
    lookAtZ.Store(point[2]);
}

void S3DView_GL::setMarkerVisible(bool visible)
{
    markerVisible = visible;
    render();
}

S3DView_GL::Vector S3DView_GL::Eye() const
{
    const Vector centre = LookAt();
    const float d = distance.Get();
    // After a reset this is (0, 0, 8): the origin plus 8 times (0, 0, 1).
    return {centre[0] + d * eyeOffset[0], centre[1] + d * eyeOffset[1], centre[2] + d * eyeOffset[2]};
}

void S3DView_GL::initializeGL(SGLInterface& gl)
{
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.ClearColor(0, 0, 0, 0.5f);
    gl.ClearDepth(1.0);
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_CULL_FACE);
    gl.ShadeModel(GL_SMOOTH);
    gl.ColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_COLOR_MATERIAL);
    // Set while the model-view matrix is the identity: a directional light fixed to the camera.
    const GLfloat lightPosition[4] = {0.5f, 0, 1, 0};
    gl.Lightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_LIGHT0);
    // 0 is none of the three polygon modes, so the call below is sure to send the mode to the new
    // context.
    appliedPolygonMode = 0;
    applyPolygonMode(gl);
    // Forgotten and not deleted: an old number would belong to an earlier context and could name
    // something else in this one.
    markerList = 0;
    buildMarker(gl);
}

void S3DView_GL::resize(SGLInterface& gl, int width, int height)
{
    if (height == 0) {
        height = 1;
    }
    gl.Viewport(0, 0, width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // The frustum is read here and not in drawFrame, so a changed plane or field of view shows
    // after the next resize.
    gl.Perspective(scene.fieldOfView.Get(), static_cast<double>(width) / static_cast<double>(height),
                   scene.frontPlane.Get(), scene.backPlane.Get());
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    updateVectors();
}

void S3DView_GL::drawFrame(SGLInterface& gl)
{
    applyPolygonMode(gl);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    const Vector eye = Eye();
    const Vector centre = LookAt();
    gl.LookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], upVector[0], upVector[1], upVector[2]);
    if (cachedShapes && polygonMode.Get() == GL_FILL) {
        // Scaling a unit mesh scales its normals as well, which would falsify the lighting.
        // Normalising is switched off again after this pass.
        gl.Enable(GL_NORMALIZE);
        SGLCachedShapes cached(gl, meshes);
        scene.drawScene(cached);
        gl.Disable(GL_NORMALIZE);
    } else {
        scene.drawScene(gl);
    }
    if (ghostPass) {
        ghostPass([&] { drawGhosts(gl); });
    }
    if (markerVisible && markerList != 0) {
        // Builds on the view matrix set by LookAt above. It needs no undoing, since the next frame
        // starts from the identity.
        gl.Translatef(centre[0], centre[1], centre[2]);
        // drawScene leaves the depth test off, so the marker switches it on for itself.
        gl.Enable(GL_DEPTH_TEST);
        gl.CallList(markerList);
        gl.Disable(GL_DEPTH_TEST);
    }
}

void S3DView_GL::drawGhosts(SGLInterface& gl)
{
    if (translucentGhosts) {
        // Every shape's own colour at a third of its weight: a constant alpha, since the
        // shapes set only red, green and blue.
        gl.Enable(GL_BLEND);
        // A ghost channel of 0.3 over 0.9 becomes 0.3 / 3 + 0.9 * 2 / 3 = 0.7.
        gl.BlendColor(0, 0, 0, kGhostOpacity);
        gl.BlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        gl.PolygonMode(GL_FRONT, GL_FILL);
        scene.drawScene(gl);
        gl.Disable(GL_BLEND);
    } else {
        // From GLU, like every wireframe.
        gl.PolygonMode(GL_FRONT, GL_LINE);
        scene.drawScene(gl);
    }
    // The modes set above were not recorded in appliedPolygonMode. Without this line the next
    // applyPolygonMode would see no change and leave the scene in the ghosts' mode.
    gl.PolygonMode(GL_FRONT, static_cast<GLenum>(appliedPolygonMode));
}

void S3DView_GL::rebuildMarker(SGLInterface& gl)
{
    // The tessellation is fixed when the list is compiled, so a new quality reaches the marker
    // only through a new list.
    deleteMarker(gl);
    buildMarker(gl);
}

void S3DView_GL::releaseGL(SGLInterface& gl)
{
    deleteMarker(gl);
    gl.ReleaseMeshes();
}

void S3DView_GL::deleteMarker(SGLInterface& gl)
{
    // 0 is not a valid list name and stands for no list here, so deleting twice does no harm.
    if (markerList != 0) {
        gl.DeleteLists(markerList, 1);
        markerList = 0;
    }
}

void S3DView_GL::buildMarker(SGLInterface& gl)
{
    const float quality = scene.quality.Get();
    markerList = gl.GenLists(1);
    SGLInterface::Quadric quadric = gl.NewQuadric();
    gl.NewList(markerList, GL_COMPILE);
    DrawTripod(gl, quadric, 1.0f, TessellationCount(quality, markerBaseSlices),
               TessellationCount(quality, markerBaseStacks));
    gl.EndList();
    // The quadric serves only while the list is compiled; the list keeps the resulting vertices.
    gl.DeleteQuadric(quadric);
}

void S3DView_GL::applyPolygonMode(SGLInterface& gl)
{
    const int mode = polygonMode.Get();
    if (mode != appliedPolygonMode) {
        gl.PolygonMode(GL_FRONT, static_cast<GLenum>(mode));
        appliedPolygonMode = mode;
    }
}
