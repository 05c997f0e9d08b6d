#pragma once
// What the mouse does to an animation view's camera, in window coordinates (y grows
// downwards). In RotateZoom a left drag turns the camera by the total drag since the
// press and a right drag changes the distance; in MoveLookAt both drags move the look-at
// point step by step. The look-at marker shows while the left button is held.

class S3DView_GL;

class S3DViewMouse {
public:
    enum DragState { DragRight = 0, DragLeft = 1, DragNone = 2 };
    enum MouseMode { RotateZoom = 0, MoveLookAt = 1 };

    void LeftDown(S3DView_GL& view, int x, int y);
    void RightDown(S3DView_GL& view, int x, int y);
    void Move(S3DView_GL& view, int x, int y);
    void LeftUp(S3DView_GL& view);
    void RightUp(S3DView_GL& view);

    DragState dragState = DragNone;
    MouseMode mouseMode = RotateZoom;

private:
    int anchorX = 0;
    int anchorY = 0;
    float savedAzimuth = 0;
    float savedElevation = 0;
    float savedDistance = 0;
};
