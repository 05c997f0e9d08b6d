/*
 * Turns button presses and drags into camera changes. A press stores the anchor and, in
 * RotateZoom, the starting values; Move computes from these until a button release sets DragNone.
 */
#include "render/S3DViewMouse.h"

#include "render/S3DView_GL.h"

void S3DViewMouse::LeftDown(S3DView_GL& view, int x, int y)
{
    view.setMarkerVisible(true);
    if (mouseMode == RotateZoom) {
        savedAzimuth = view.azimuth.Get();
        savedElevation = view.elevation.Get();
    }
    anchorX = x;
    anchorY = y;
    dragState = DragLeft;
}

void S3DViewMouse::RightDown(S3DView_GL& view, int x, int y)
{
    if (mouseMode == RotateZoom) {
        savedDistance = view.distance.Get();
    }
    anchorX = x;
    anchorY = y;
    dragState = DragRight;
}

void S3DViewMouse::Move(S3DView_GL& view, int x, int y)
{
    if (dragState == DragNone) {
        return;
    }
    const float dx = static_cast<float>(x - anchorX);
    const float dy = static_cast<float>(y - anchorY);
    if (mouseMode == RotateZoom) {
        if (dragState == DragLeft) {
            // Counted from the press: 100 pixels to the right lower the saved azimuth by 1 radian,
            // however many moves it took.
            view.azimuth.Set(savedAzimuth - 0.01f * dx);
            view.elevation.Set(savedElevation + 0.01f * dy);
        } else {
            view.distance.Set(savedDistance + 0.05f * dy);  // refused below 0.1
        }
    } else {
        if (dragState == DragLeft) {
            view.panSideways(-0.01f * dx);
            view.panUp(0.01f * dy);
        } else {
            view.panBack(0.01f * dy);
        }
        // Pans are increments, so the anchor follows the mouse; otherwise each move would add the
        // whole drag again.
        anchorX = x;
        anchorY = y;
    }
    // The vectors must follow the new angles before a frame is asked for.
    view.updateVectors();
    view.render();
}

void S3DViewMouse::LeftUp(S3DView_GL& view)
{
    view.setMarkerVisible(false);
    dragState = DragNone;
}

void S3DViewMouse::RightUp(S3DView_GL&)
{
    dragState = DragNone;
}
