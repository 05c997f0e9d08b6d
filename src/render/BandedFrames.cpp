#include "render/BandedFrames.h"

#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SGLImmediate.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Qt keeps lists of GL resources for all contexts together and does not lock them: the
// bands make, resize and end their contexts and framebuffers one at a time.
std::mutex qtGlBookkeeping;

// Bands break even at about a hundred shapes and gain little below a few hundred (200
// shapes: 6.6 ms a frame alone, 4.5 ms in four bands), where their contexts and threads
// are not worth keeping.
constexpr int kDrawablesForBands = 250;
constexpr int kMostBands = 4;

int CountBelow(const GLObject& object)
{
    int count = 0;
    for (const auto& child : object.Children()) {
        count += child->DrawingWeight() + CountBelow(*child);
    }
    return count;
}

// Rows [first, first + count) of a frame `height` rows high, band `index` of `bands`,
// counted from the bottom as GL counts them.
struct Rows {
    int first;
    int count;
};

Rows BandRows(int index, int bands, int height)
{
    const int first = height * index / bands;
    const int next = height * (index + 1) / bands;
    return {first, next - first};
}

} // namespace

struct SBandedFrames::Band {
    // Made on the frame's thread (a surface must be), used on the band's own thread.
    QOffscreenSurface surface;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable changed;
    long requested = 0;  // frames asked for
    long drawn = 0;      // frames done
    bool quit = false;
    bool ready = false;   // the context and its objects exist
    bool failed = false;  // they could not be made
    const S3DView_GL* camera = nullptr;
    int width = 0;
    int height = 0;
    Rows rows{0, 0};
    std::vector<unsigned char> pixels;  // the band's rows, RGBA, bottom row first
    bool drewBand = false;

    void Run(const QSurfaceFormat& format, int index, int count);

private:
    // On the band's own thread.
    bool MakeContext(const QSurfaceFormat& format);
    std::vector<unsigned char> DrawRows(const S3DView_GL& view, int width, int height, Rows band);
    void EndContext();

    std::unique_ptr<QOpenGLContext> context;
    SGLImmediate gl;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    std::unique_ptr<S3DView_GL> own;  // the view's camera, copied every frame
    float markerQuality = -1.0f;      // the quality own's marker was built at
};

void SBandedFrames::Band::Run(const QSurfaceFormat& format, int index, int count)
{
    const bool made = MakeContext(format);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready = made;
        failed = !made;
    }
    changed.notify_all();
    if (!made) {
        EndContext();
        return;
    }
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return quit || requested > drawn; });
        if (quit) {
            break;
        }
        const S3DView_GL& view = *camera;
        const int w = width;
        const int h = height;
        lock.unlock();

        const Rows band = BandRows(index, count, h);
        std::vector<unsigned char> read = DrawRows(view, w, h, band);

        lock.lock();
        pixels = std::move(read);
        drewBand = framebuffer->isValid();
        rows = band;
        drawn = requested;
        lock.unlock();
        changed.notify_all();
    }
    EndContext();
}

// A context of its own, sharing nothing: contexts that share their objects take turns at
// Mesa's lock of the shared display lists.
bool SBandedFrames::Band::MakeContext(const QSurfaceFormat& format)
{
    std::lock_guard<std::mutex> bookkeeping(qtGlBookkeeping);
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    return context->create() && context->makeCurrent(&surface);
}

// The whole frame's drawing cut to the band's rows, which it reads back.
std::vector<unsigned char> SBandedFrames::Band::DrawRows(const S3DView_GL& view, int w, int h, Rows band)
{
    if (!framebuffer || framebuffer->width() != w || framebuffer->height() != h) {
        std::lock_guard<std::mutex> bookkeeping(qtGlBookkeeping);
        framebuffer.reset();
        framebuffer = std::make_unique<QOpenGLFramebufferObject>(w, h, QOpenGLFramebufferObject::CombinedDepthStencil,
                                                                 GL_TEXTURE_2D, GL_RGBA8);
    }
    framebuffer->bind();
    const float quality = view.Scene().quality.Get();
    if (!own) {
        own = std::make_unique<S3DView_GL>(view.Scene());
        own->initializeGL(gl);
        markerQuality = quality;
    }
    if (markerQuality != quality) {
        own->rebuildMarker(gl);
        markerQuality = quality;
    }
    own->CopyCamera(view);
    own->setMarkerVisible(view.MarkerVisible());
    own->cachedShapes = view.cachedShapes;
    own->resize(gl, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, band.first, w, band.count);
    gl.KeepToRows(band.first, band.count);
    own->drawFrame(gl);
    gl.DrawAllRows();
    glDisable(GL_SCISSOR_TEST);
    std::vector<unsigned char> read(static_cast<std::size_t>(w) * static_cast<std::size_t>(band.count) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, band.first, w, band.count, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    return read;
}

void SBandedFrames::Band::EndContext()
{
    std::lock_guard<std::mutex> bookkeeping(qtGlBookkeeping);
    if (context && QOpenGLContext::currentContext() == context.get()) {
        if (own) {
            own->releaseGL(gl);
        }
        framebuffer.reset();
        context->doneCurrent();
    }
    own.reset();
    context.reset();
}

SBandedFrames::SBandedFrames(QOpenGLContext& frameContext, int count) : frameContext(frameContext)
{
    if (!frameContext.hasExtension("GL_ARB_framebuffer_object") &&
        !frameContext.hasExtension("GL_EXT_framebuffer_blit")) {
        problem = QStringLiteral("framebuffer blits");
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto band = std::make_unique<Band>();
        band->surface.setFormat(frameContext.format());
        band->surface.create();
        bands.push_back(std::move(band));
    }
    const QSurfaceFormat format = frameContext.format();
    for (int i = 0; i < count; ++i) {
        Band& band = *bands[static_cast<std::size_t>(i)];
        band.thread = std::thread([&band, format, i, count] { band.Run(format, i, count); });
    }
    for (const auto& band : bands) {
        std::unique_lock<std::mutex> lock(band->mutex);
        band->changed.wait(lock, [&] { return band->ready || band->failed; });
        if (band->failed) {
            problem = QStringLiteral("more than one OpenGL context");
        }
    }
}

SBandedFrames::~SBandedFrames()
{
    for (const auto& band : bands) {
        {
            std::lock_guard<std::mutex> lock(band->mutex);
            band->quit = true;
        }
        band->changed.notify_all();
    }
    for (const auto& band : bands) {
        if (band->thread.joinable()) {
            band->thread.join();
        }
    }
    QOpenGLExtraFunctions* functions = frameContext.extraFunctions();
    if (readFramebuffer != 0) {
        functions->glDeleteFramebuffers(1, &readFramebuffer);
    }
    if (texture != 0) {
        functions->glDeleteTextures(1, &texture);
    }
}

void SBandedFrames::WaitForBands()
{
    for (const auto& band : bands) {
        std::unique_lock<std::mutex> lock(band->mutex);
        band->changed.wait(lock, [&] { return band->drawn == band->requested; });
    }
}

bool SBandedFrames::Draw(const S3DView_GL& camera, int width, int height, unsigned target)
{
    if (!problem.isEmpty() || bands.empty() || width <= 0 || height <= 0) {
        return false;
    }
    for (const auto& band : bands) {
        {
            std::lock_guard<std::mutex> lock(band->mutex);
            band->camera = &camera;
            band->width = width;
            band->height = height;
            ++band->requested;
        }
        band->changed.notify_all();
    }
    WaitForBands();

    // The bands' rows into one texture of the frame's size, and that into the target.
    QOpenGLExtraFunctions* functions = frameContext.extraFunctions();
    if (texture == 0 || textureWidth != width || textureHeight != height) {
        if (texture == 0) {
            functions->glGenTextures(1, &texture);
            functions->glGenFramebuffers(1, &readFramebuffer);
        }
        functions->glBindTexture(GL_TEXTURE_2D, texture);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        functions->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        functions->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        textureWidth = width;
        textureHeight = height;
    }
    GLint unpackAlignment = 4;
    functions->glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    functions->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool copied = true;
    for (const auto& band : bands) {
        if (!band->drewBand || band->rows.count <= 0) {
            copied = band->drewBand && copied;
            continue;
        }
        functions->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, band->rows.first, width, band->rows.count, GL_RGBA,
                                   GL_UNSIGNED_BYTE, band->pixels.data());
    }
    functions->glBindTexture(GL_TEXTURE_2D, 0);
    functions->glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    functions->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    functions->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    functions->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, target);
    return copied;
}

int SBandedFrames::DrawableCount(const S3D_GL& scene)
{
    return CountBelow(scene.RootBody());
}

int SBandedFrames::BandsFor(const S3D_GL& scene)
{
    // Asked once: the count is read from the system's files, and views ask every frame.
    static const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores < 4 || DrawableCount(scene) < kDrawablesForBands) {
        return 1;
    }
    return std::min(kMostBands, cores / 2);
}

SBandedFrames* SBandedFrames::Choose(std::unique_ptr<SBandedFrames>& kept, QOpenGLContext& frameContext,
                                     const S3D_GL& scene, int wanted)
{
    const int count = wanted > 0 ? wanted : BandsFor(scene);
    if (count <= 1) {
        return nullptr;
    }
    if (!kept || kept->Bands() != count) {
        kept.reset();
        kept = std::make_unique<SBandedFrames>(frameContext, count);
    }
    return kept->Problem().isEmpty() ? kept.get() : nullptr;
}
