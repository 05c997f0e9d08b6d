/*
 * Passes geometry and viewing values on to the shared scene, narrowing doubles to float.
 */
#include "render/SDocumentScene.h"

#include "geometry/SModule.h"

void SDocumentScene::BuildScene(SModule* geometry)
{
    if (geometry == nullptr) {
        scene.clear();
    } else {
        scene.build(*geometry);
    }
}

void SDocumentScene::SetSceneFrustum(double frontPlane, double backPlane, double fieldOfView)
{
    scene.frontPlane.Set(static_cast<float>(frontPlane));
    scene.backPlane.Set(static_cast<float>(backPlane));
    scene.fieldOfView.Set(static_cast<float>(fieldOfView));
}

void SDocumentScene::SetQualityFromSlider(int position)
{
    // Position 4 gives 0.4, the scene's starting quality; position 0 gives 0, which the quality
    // check refuses.
    scene.quality.Set(static_cast<float>(position) * 0.1f);
}
