#pragma once
// A headless document host that keeps the document's scene as the window host does.

#include "document/HeadlessHost.h"
#include "render/SDocumentScene.h"

class SceneHost : public HeadlessHost {
public:
    void BuildScene(SModule* geometry) override { scene.BuildScene(geometry); }
    void SetSceneFrustum(double front, double back, double fov) override { scene.SetSceneFrustum(front, back, fov); }
    SDocumentScene scene;
};
