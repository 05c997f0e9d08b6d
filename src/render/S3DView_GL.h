#pragma once
// The camera of one animation view: an eye orbiting a look-at point at `distance`, with
// azimuth and elevation angles, the projection from the scene's frustum, and the look-at
// marker tripod. The maths is plain code; the GL steps take the drawing interface of the
// context that the window has made current. `render` only asks the window for a frame.

#include "render/SGLCachedShapes.h"
#include "render/SGLInterface.h"
#include "render/SProperty.h"

#include <array>
#include <functional>

class S3D_GL;

class S3DView_GL {
public:
    using Vector = std::array<float, 3>;

    static constexpr int markerBaseSlices = 48;
    static constexpr int markerBaseStacks = 48;

    explicit S3DView_GL(S3D_GL& scene);
    virtual ~S3DView_GL();
    S3DView_GL(const S3DView_GL&) = delete;
    S3DView_GL& operator=(const S3DView_GL&) = delete;

    SProperty<float, S3DView_GL> distance;   // model units; refused below 0.1
    SProperty<float, S3DView_GL> azimuth;    // radians
    SProperty<float, S3DView_GL> elevation;  // radians, not limited
    SProperty<int, S3DView_GL> polygonMode;  // GL_POINT, GL_LINE or GL_FILL
    // Writes to these move the look-at point along the camera's axes (see panSideways,
    // panUp, panBack); the value itself is never stored by a write.
    SProperty<float, S3DView_GL> lookAtX;
    SProperty<float, S3DView_GL> lookAtY;
    SProperty<float, S3DView_GL> lookAtZ;

    void panSideways(float v) { lookAtX.Set(v); }
    void panUp(float v) { lookAtY.Set(v); }
    void panBack(float v) { lookAtZ.Set(v); }

    void updateVectors();
    // Asks the window for a frame.
    void render();
    // Eye at distance 8 on +z looking at the origin, screen up along -y; then a frame.
    void resetCamera();
    void setMarkerVisible(bool visible);
    // Puts the look-at point at `point` (what resetCamera does for the origin), keeping
    // the angles and the distance. No frame is asked for.
    void SetLookAt(const Vector& point);
    // Takes over another camera's angles, distance, look-at point and polygon mode (the
    // camera of an offscreen frame that shows what a view shows). No frame is asked for.
    void CopyCamera(const S3DView_GL& other);
    bool MarkerVisible() const { return markerVisible; }

    Vector EyeOffset() const { return eyeOffset; }
    Vector UpVector() const { return upVector; }
    Vector LookAt() const { return {lookAtX.Get(), lookAtY.Get(), lookAtZ.Get()}; }
    Vector Eye() const;
    S3D_GL& Scene() const { return scene; }

    // ---- GL steps, with this view's context current ------------------------------------
    // Matrices, the fixed state, the polygon mode and the marker list of a new context.
    void initializeGL(SGLInterface& gl);
    // Viewport and projection for a window of w x h (a height of 0 counts as 1).
    void resize(SGLInterface& gl, int width, int height);
    // One frame: clear, camera, scene, marker.
    void drawFrame(SGLInterface& gl);
    void rebuildMarker(SGLInterface& gl);
    // Deletes the marker list and the meshes' GL objects, before the context goes.
    void releaseGL(SGLInterface& gl);

    // What `render` calls: the window's repaint request.
    std::function<void()> renderRequest;

    // Filled curved shapes from unit meshes scaled per frame (with GL_NORMALIZE), instead
    // of a GLU call per vertex: the same picture in less time. Points and wireframes
    // always come from GLU.
    bool cachedShapes = true;

    // Ghosts: when set, called once a frame after the scene with the drawing of the
    // ghosts; it poses the model as the ghosts stand, calls the drawing, and puts the
    // model back. The ghosts are the scene's shapes drawn again as a wireframe, or, with
    // `translucentGhosts`, filled and blended a third over what lies behind.
    std::function<void(const std::function<void()>& drawGhosts)> ghostPass;
    bool translucentGhosts = false;
    static constexpr float kGhostOpacity = 1.0f / 3.0f;

private:
    void drawGhosts(SGLInterface& gl);
    void buildMarker(SGLInterface& gl);
    void deleteMarker(SGLInterface& gl);
    void applyPolygonMode(SGLInterface& gl);

    S3D_GL& scene;
    SShapeMeshes meshes;
    Vector eyeOffset{0, 0, 1};
    Vector upVector{0, 1, 0};
    bool markerVisible = false;
    GLuint markerList = 0;
    int appliedPolygonMode = 0;  // what the context has; 0 before the first frame
};
