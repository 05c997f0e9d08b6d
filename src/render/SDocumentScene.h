#pragma once
// The scene a document's animation views share, as the window host keeps it: what the
// document's BuildScene and SetSceneFrustum and the quality slider do to it. The host
// writes the slider's quality before it makes an animation view (the view draws with the
// scene's quality) and after every slider move, followed by view hint 9.

#include "render/S3D_GL.h"

class SModule;

class SDocumentScene {
public:
    // Builds the drawables of `geometry`; null clears them (the model is about to go).
    void BuildScene(SModule* geometry);
    // Writes the three viewing values in this order, each through its check.
    void SetSceneFrustum(double frontPlane, double backPlane, double fieldOfView);
    // The quality slider's position 1..10 becomes the quality 0.1..1.0; the views then
    // need view hint 9 to rebuild their markers.
    void SetQualityFromSlider(int position);

    S3D_GL& Scene() { return scene; }

private:
    S3D_GL scene;
};
