#pragma once
// Frames of a large scene drawn by several GL contexts at once, each one a horizontal
// band of the frame. A software renderer (Mesa's llvmpipe) transforms and sets up every
// triangle on the thread that issues the drawing, so one context is held to one core
// however many the rasteriser uses. Each band is drawn with the whole frame's viewport,
// projection and camera and only cut by the scissor, so every pixel comes out exactly as
// one context drawing the whole frame gives it; the bands are then copied into the
// frame. Small scenes are drawn the usual way (see BandsFor).
//
// Each band context lives on a thread of its own and shares nothing with the others; its
// rows are read back and copied into the frame. The frame's thread waits while the bands
// draw: the scene and the model's values are only read meanwhile.

#include <QString>

#include <memory>
#include <vector>

class QOpenGLContext;
class S3D_GL;
class S3DView_GL;

class SBandedFrames {
public:
    // `frameContext` is current on the calling thread (the GUI thread), now and for
    // every later call, including the destructor.
    SBandedFrames(QOpenGLContext& frameContext, int bands);
    ~SBandedFrames();
    SBandedFrames(const SBandedFrames&) = delete;
    SBandedFrames& operator=(const SBandedFrames&) = delete;

    // Empty when the bands can draw; otherwise what is missing.
    const QString& Problem() const { return problem; }
    int Bands() const { return static_cast<int>(bands.size()); }

    // One frame of `camera` at width x height into the framebuffer `target` of the frame
    // context: what camera.drawFrame would draw there after camera.resize(width, height).
    // False (nothing drawn) on a problem.
    bool Draw(const S3DView_GL& camera, int width, int height, unsigned target);

    // How many bands a frame of `scene` is worth on this machine: 1 (draw it the usual
    // way) unless it has many shapes and there are cores to spare.
    static int BandsFor(const S3D_GL& scene);
    // The bands to draw a frame of `scene` with: `kept` as it is, or made anew in
    // `frameContext` (current) for `wanted` bands (0: BandsFor). Null when one context
    // draws it (one band wanted, or the bands cannot draw here).
    static SBandedFrames* Choose(std::unique_ptr<SBandedFrames>& kept, QOpenGLContext& frameContext,
                                 const S3D_GL& scene, int wanted = 0);
    // The scene's drawables, bodies and shapes, without the root; a large mesh counts as the
    // primitive shapes its triangles would make.
    static int DrawableCount(const S3D_GL& scene);

private:
    struct Band;
    void WaitForBands();

    QOpenGLContext& frameContext;
    std::vector<std::unique_ptr<Band>> bands;
    QString problem;
    // In the frame context: the texture the bands' rows are gathered in, and a
    // framebuffer reading it.
    unsigned texture = 0;
    unsigned readFramebuffer = 0;
    int textureWidth = 0;
    int textureHeight = 0;
};
