/*
 * Draws frames into a framebuffer object on a GL context of its own and reads them back as images.
 * The constructor ends either with a valid framebuffer or with a reason in `problem`, and Begin
 * refuses to start while there is one. Begin, DrawFrame, Image and End share that context and must
 * run in this order; DrawFrame and Image may repeat in between, and Render runs the sequence for a
 * single picture.
 */
#include "render/OffscreenFrame.h"

#include "render/BandedFrames.h"
#include "render/ContextCheck.h"
#include "render/FrameHeap.h"
#include "render/S3DView_GL.h"
#include "render/SurfaceFormat.h"

#include <QOpenGLFramebufferObject>

SOffscreenFrame::SOffscreenFrame(int width, int height) : width(width), height(height)
{
    KeepFreedHeapForFrames();
    const QSurfaceFormat format = FixedFunctionFormat();
    surface.setFormat(format);
    surface.create();
    context.setFormat(format);
    if (!surface.isValid() || !context.create()) {
        problem = QStringLiteral("no OpenGL context could be created on this display");
        return;
    }
    // Checked after creation, when format() reports what the driver granted and no longer what was
    // asked for.
    problem = MissingContextFeatures(context.format());
    if (!problem.isEmpty()) {
        problem = QStringLiteral("the OpenGL context lacks ") + problem;
        return;
    }
    if (!context.makeCurrent(&surface)) {
        problem = QStringLiteral("the OpenGL context could not be made current");
        return;
    }
    framebuffer = std::make_unique<QOpenGLFramebufferObject>(width, height,
                                                             QOpenGLFramebufferObject::CombinedDepthStencil,
                                                             GL_TEXTURE_2D, GL_RGB8);
    if (!framebuffer->isValid()) {
        problem = QStringLiteral("no %1 x %2 framebuffer could be made").arg(width).arg(height);
        // Dropped while the context is still current; the null pointer also tells the destructor
        // that there is nothing to free.
        framebuffer.reset();
    }
    context.doneCurrent();
}

SOffscreenFrame::~SOffscreenFrame()
{
    // GL objects can only be deleted with their context current, so the bands and the framebuffer
    // go before the context member does.
    if (framebuffer && context.makeCurrent(&surface)) {
        bands.reset();
        framebuffer.reset();
        context.doneCurrent();
    }
}

bool SOffscreenFrame::Begin(S3DView_GL& camera)
{
    // An empty `problem` also guarantees that the framebuffer exists, which the bind below relies
    // on.
    if (!problem.isEmpty() || !context.makeCurrent(&surface)) {
        return false;
    }
    framebuffer->bind();
    camera.initializeGL(gl);
    camera.resize(gl, width, height);
    return true;
}

// Between frames the caller may handle events, and a window that repaints makes its own
// context current: every step goes back to this frame's context first.
bool SOffscreenFrame::MakeCurrent()
{
    if (QOpenGLContext::currentContext() == &context) {
        return true;
    }
    if (!context.makeCurrent(&surface)) {
        return false;
    }
    framebuffer->bind();
    return true;
}

void SOffscreenFrame::DrawFrame(S3DView_GL& camera)
{
    if (!MakeCurrent()) {
        return;
    }
    // Ghosts pose the model on this thread: a frame with them is not drawn in bands.
    SBandedFrames* banded =
        camera.ghostPass ? nullptr : SBandedFrames::Choose(bands, context, camera.Scene(), bandsWanted);
    // No bands for this scene, or bands that could not draw, both end in the whole frame being
    // drawn by this context.
    if (banded == nullptr || !banded->Draw(camera, width, height, framebuffer->handle())) {
        camera.drawFrame(gl);
    }
}

QImage SOffscreenFrame::Image()
{
    if (!MakeCurrent()) {
        return {};
    }
    return framebuffer->toImage().convertToFormat(QImage::Format_RGB32);
}

void SOffscreenFrame::End(S3DView_GL& camera)
{
    if (!MakeCurrent()) {
        return;  // the camera's GL objects go with the context
    }
    camera.releaseGL(gl);
    bands.reset();
    framebuffer->release();
    context.doneCurrent();
}

QImage SOffscreenFrame::Render(S3DView_GL& camera)
{
    if (!Begin(camera)) {
        return {};
    }
    DrawFrame(camera);
    QImage image = Image();
    End(camera);
    return image;
}
