#pragma once
// The scene shared by the animation views of a document: the drawables of the loaded
// geometry under one root body, and the frustum and tessellation quality the views use.

#include "render/GLBody.h"
#include "render/SGLInterface.h"
#include "render/SProperty.h"

class SBody;
class SModule;

class S3D_GL {
public:
    S3D_GL();
    virtual ~S3D_GL();
    S3D_GL(const S3D_GL&) = delete;
    S3D_GL& operator=(const S3D_GL&) = delete;

    // Replaces whatever was built before with the drawables of `module`.
    bool build(const SModule& module);
    // Deletes every drawable; the scene then refers to no model value.
    void clear();
    // The caller has made a context current and loaded the camera.
    void drawScene(SGLInterface& gl) const;

    const GLBody& RootBody() const { return rootBody; }

    // Near and far clipping distances, vertical opening angle (degrees), tessellation.
    SProperty<float, S3D_GL> frontPlane;
    SProperty<float, S3D_GL> backPlane;
    SProperty<float, S3D_GL> fieldOfView;
    SProperty<float, S3D_GL> quality;
    // Whether components' shapes and mesh files are drawn; read by the next build.
    bool drawComponents = true;

private:
    std::unique_ptr<GLBody> bodyDrawable(const SBody& body) const;

    GLBody rootBody;
};
