#pragma once
// Frames of the scene without a window: a GL 2.1 compatibility context on an offscreen
// surface drawing into a framebuffer object, with the fixed state of the animation view.
// Needs a QGuiApplication on a platform with GL (X11 or Wayland; "offscreen" has none).

#include "render/SGLImmediate.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>

#include <memory>

class QOpenGLFramebufferObject;
class SBandedFrames;
class S3DView_GL;

class SOffscreenFrame {
public:
    SOffscreenFrame(int width, int height);
    ~SOffscreenFrame();
    SOffscreenFrame(const SOffscreenFrame&) = delete;
    SOffscreenFrame& operator=(const SOffscreenFrame&) = delete;

    // Empty when frames can be drawn; otherwise what is missing.
    const QString& Problem() const { return problem; }

    // One frame of the camera's scene, read back (top row first); null on a problem.
    QImage Render(S3DView_GL& camera);

    // For repeated frames: make the context current and set the camera up once, then
    // draw with DrawFrame and read with Image. Events may be handled in between (a window
    // that repaints makes its own context current): each step makes this one current again.
    bool Begin(S3DView_GL& camera);
    void DrawFrame(S3DView_GL& camera);
    QImage Image();
    void End(S3DView_GL& camera);
    // How many contexts draw a frame, each a band of it: 0 (the default) chooses by the
    // scene (SBandedFrames::BandsFor), 1 draws in this context alone.
    void UseBands(int count) { bandsWanted = count; }

private:
    bool MakeCurrent();

    int width;
    int height;
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    SGLImmediate gl;
    QString problem;
    int bandsWanted = 0;
    std::unique_ptr<SBandedFrames> bands;
};
