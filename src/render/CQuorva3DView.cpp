/*
 * Turns document hints, commands and mouse input into changes of the camera, and paints the scene
 * through it. Hints that would need GL work only set stale flags, which paintGL settles before it
 * draws, through the bands or else through the camera alone. initializeGL sets hasRenderer once
 * the context has what the scene needs; until then resizing, mouse input and scene drawing do
 * nothing. ReleaseGL undoes this, both when Qt replaces the context and when the view is
 * destroyed.
 */
#include "render/CQuorva3DView.h"

#include "render/ContextCheck.h"
#include "render/FrameHeap.h"
#include "render/ImageFile.h"
#include "render/S3D_GL.h"
#include "render/ViewAll.h"
#include "render/ViewVideo.h"
#include "document/GhostPose.h"
#include "document/SettingsStore.h"
#include "render/FollowBody.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QTimer>

#include <algorithm>

CQuorva3DView::CQuorva3DView(CQuorvaDoc& document, S3D_GL& scene, QWidget* parent)
    : QOpenGLWidget(parent), document(document), camera(scene)
{
    KeepFreedHeapForFrames();
    // The picture has no alpha: without this the clear colour's alpha of 0.5 would show
    // the window behind the view.
    setTextureFormat(GL_RGB8);
    // update() only schedules a paint, so several camera changes before the next one cost a single
    // frame.
    camera.renderRequest = [this] { update(); };
    // Ghosts need a reference data set and a pose that could be taken up. The GhostPose object has
    // to stay in scope until drawGhosts returns.
    camera.ghostPass = [this](const std::function<void()>& drawGhosts) {
        if (this->document.ReferenceDataSet() != nullptr) {
            const kinovo::GhostPose ghost(this->document);
            if (ghost.Posed()) {
                // Read again at each ghost pass, so no copy of the setting has to be kept up to
                // date.
                camera.translucentGhosts =
                    this->document.Host().Settings().ReadInt("GLSettings", "TranslucentGhosts") != 0;
                drawGhosts();
            }
        }
    };
    // Registered last, when the camera and its callbacks are ready for a hint.
    document.AddView(this);
}

CQuorva3DView::~CQuorva3DView()
{
    // Unregistered first, so that no hint reaches a view that is being taken apart.
    document.RemoveView(this);
    ReleaseGL();
    // The base class destroys the context after this part of the view is gone.
    if (QOpenGLContext* current = context()) {
        // Still connected, aboutToBeDestroyed would call ReleaseGL when the members it uses are
        // already gone.
        disconnect(current, nullptr, this, nullptr);
    }
}

void CQuorva3DView::ReleaseGL()
{
    // Both the destructor and aboutToBeDestroyed lead here; the flag lets the release run once for
    // each initializeGL. The bands go while the context is current, as the SBandedFrames
    // destructor requires.
    if (hasRenderer) {
        makeCurrent();
        camera.releaseGL(gl);
        bands.reset();
        doneCurrent();
        hasRenderer = false;
    }
}

void CQuorva3DView::OnUpdate(CQuorvaDoc&, int hint)
{
    switch (hint) {
    case HintSimulationLoaded:
        camera.resetCamera();
        break;
    case HintGeometryLoaded:
        CameraForNewGeometry();
        break;
    case HintGeometryUnloaded:
        // The drawables refer to the model's live values, so they must not outlive the geometry.
        camera.Scene().clear();
        camera.resetCamera();
        break;
    case HintRowsChanged:  // among others, the reference run (the ghosts) was chosen
        update();
        break;
    case HintValuesChanged:
    case HintPosedBetweenRows:
        // The look-at point moves before the paint, so the frame is aimed at where the followed
        // body is now.
        FollowBody();
        update();
        break;
    case HintViewingChanged:
        // Resizing the camera needs a current context, which a hint does not bring, so paintGL
        // does it.
        projectionStale = true;
        camera.updateVectors();
        update();
        break;
    case HintQualityChanged:
        markerStale = true;
        // repaint() paints before this call returns. A hidden view is not painted, and markerStale
        // stays set until it next is.
        if (isVisible()) {
            repaint();
        } else {
            update();
        }
        break;
    default:
        break;
    }
}

void CQuorva3DView::CameraForNewGeometry()
{
    // Reset first, because ViewAll keeps the angles: the new model is framed from the reset ones,
    // not from those left by the geometry before.
    camera.resetCamera();
    if (document.Host().Settings().ReadInt("GLSettings", "FrameModel") != 0) {
        ViewAll();
    }
}

void CQuorva3DView::ViewAll()
{
    // Each side counts as at least 1, so a view without a size still gives a finite aspect: 0 by 0
    // gives 1, 800 by 0 gives 800.
    const double aspect = static_cast<double>(std::max(width(), 1)) / std::max(height(), 1);
    kinovo::ViewAll(document, camera, aspect);
    // Framing aims at the whole model, so a followed body has to be made the look-at point again
    // afterwards.
    FollowBody();
}

void CQuorva3DView::FollowBody()
{
    if (const SModule* geometry = document.Geometry()) {
        kinovo::LookAtBody(camera, *geometry, document.FollowedBody());
    }
}

bool CQuorva3DView::HandleCommand(int id)
{
    switch (id) {
    case CommandResetCamera:
        camera.resetCamera();
        return true;
    case CommandViewAll:
        ViewAll();
        return true;
    case CommandStopFollowing:
        // An empty name means that no body is followed: LookAtBody then leaves the camera alone
        // and the command is disabled.
        document.SetFollowedBody({});
        return true;
    case CommandRotateZoom:
        mouse.mouseMode = S3DViewMouse::RotateZoom;
        return true;
    case CommandMoveLookAt:
        mouse.mouseMode = S3DViewMouse::MoveLookAt;
        return true;
    case CommandVerticesOnly:
        camera.polygonMode.Set(GL_POINT);
        return true;
    case CommandWireframe:
        camera.polygonMode.Set(GL_LINE);
        return true;
    case CommandSolidPolygons:
        camera.polygonMode.Set(GL_FILL);
        return true;
    default:
        return false;
    }
}

bool CQuorva3DView::IsCommandEnabled(int id) const
{
    switch (id) {
    case CommandResetCamera:
    case CommandSaveImage:
        return true;
    case CommandSaveMovie:
        return VideoExportBuilt() && document.Geometry() != nullptr;
    case CommandViewAll:
        return document.Geometry() != nullptr;
    case CommandStopFollowing:
        return !document.FollowedBody().empty();
    case CommandRotateZoom:
    case CommandMoveLookAt:
    case CommandVerticesOnly:
    case CommandWireframe:
    case CommandSolidPolygons:
        // The active mode of each group is disabled: with wireframe checked, only vertices and
        // solid polygons can be chosen.
        return !IsCommandChecked(id);
    default:
        return false;
    }
}

// IsCommandEnabled relies on these answers, so a new mode needs a case in both methods.
bool CQuorva3DView::IsCommandChecked(int id) const
{
    switch (id) {
    case CommandRotateZoom:
        return mouse.mouseMode == S3DViewMouse::RotateZoom;
    case CommandMoveLookAt:
        return mouse.mouseMode == S3DViewMouse::MoveLookAt;
    case CommandVerticesOnly:
        return camera.polygonMode.Get() == GL_POINT;
    case CommandWireframe:
        return camera.polygonMode.Get() == GL_LINE;
    case CommandSolidPolygons:
        return camera.polygonMode.Get() == GL_FILL;
    default:
        return false;
    }
}

QImage CQuorva3DView::RenderedFrame()
{
    if (!hasRenderer) {
        return {};
    }
    // grabFramebuffer renders through paintGL, so a stale marker or projection is settled before
    // the picture is read.
    return grabFramebuffer();
}

void CQuorva3DView::initializeGL()
{
    // Set before the checks, because paintEvent takes it as the sign that a context was made, even
    // one that lacks something.
    initializeCalled = true;
    QOpenGLContext* current = context();
    const QString missing = current == nullptr || !current->isValid() ? QStringLiteral("a valid OpenGL context")
                                                                       : MissingContextFeatures(current->format());
    if (!missing.isEmpty()) {
        ReportContextProblem(missing);
        return;
    }
    camera.initializeGL(gl);
    hasRenderer = true;
    markerStale = false;
    projectionStale = true;  // a context made again for the same size gets no resizeGL
    // Moving the view to another window replaces its context: the GL objects go with the
    // old one, and initializeGL makes them again in the new one.
    connect(current, &QOpenGLContext::aboutToBeDestroyed, this, &CQuorva3DView::ReleaseGL, Qt::UniqueConnection);
}

void CQuorva3DView::resizeGL(int width, int height)
{
    // A size that arrives without a renderer is not lost: initializeGL sets projectionStale, and
    // paintGL then takes the size from the widget.
    if (hasRenderer) {
        camera.resize(gl, width, height);
        projectionStale = false;
    }
}

void CQuorva3DView::paintGL()
{
    if (!hasRenderer) {
        // A context without what the scene needs still shows an empty (black) view.
        if (QOpenGLContext* current = context(); current != nullptr && current->isValid()) {
            current->functions()->glClearColor(0, 0, 0, 1);
            current->functions()->glClear(GL_COLOR_BUFFER_BIT);
        }
        return;
    }
    // The context is current during a paint, so work that hints have put off can be done here.
    if (markerStale) {
        camera.rebuildMarker(gl);
        markerStale = false;
    }
    if (projectionStale) {
        camera.resize(gl, width(), height());
        projectionStale = false;
    }
    // The bands draw on threads of their own, where the model cannot be posed as the
    // ghosts stand: a frame with ghosts is drawn whole.
    SBandedFrames* banded =
        document.ReferenceDataSet() == nullptr ? SBandedFrames::Choose(bands, *context(), camera.Scene()) : nullptr;
    // Draw returns false when it drew nothing, and the camera then draws the whole frame. The
    // target is the widget's own framebuffer object, since QOpenGLWidget does not render straight
    // to the window.
    if (banded == nullptr || !banded->Draw(camera, width(), height(), defaultFramebufferObject())) {
        camera.drawFrame(gl);
    }
}

void CQuorva3DView::paintEvent(QPaintEvent* event)
{
    QOpenGLWidget::paintEvent(event);
    // A context that could not be made at all never reaches initializeGL.
    if (!initializeCalled) {
        ReportContextProblem(QStringLiteral("an OpenGL context (none could be created)"));
    }
}

void CQuorva3DView::ReportContextProblem(const QString& missing)
{
    // Each paint without a context reports again; only the first report opens a message.
    if (problemReported) {
        return;
    }
    problemReported = true;
    const QString text = QStringLiteral("The animation view cannot draw: it needs %1.").arg(missing);
    // Shown once the current paint or initialisation is over, never from inside it.
    QPointer<CQuorva3DView> self(this);
    // The message box runs an event loop of its own, which must not start in the middle of a
    // paint. The view may be deleted before the timer fires, hence the guarded pointer.
    QTimer::singleShot(0, this, [self, text] {
        if (self) {
            QMessageBox::warning(self, QStringLiteral("Kinovo"), text);
        }
    });
}

void CQuorva3DView::mousePressEvent(QMouseEvent* event)
{
    if (!hasRenderer) {
        return;
    }
    // The position is fractional and toPoint rounds it: 10.6 becomes 11.
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        mouse.LeftDown(camera, point.x(), point.y());
    } else if (event->button() == Qt::RightButton) {
        mouse.RightDown(camera, point.x(), point.y());
    }
}

void CQuorva3DView::mouseMoveEvent(QMouseEvent* event)
{
    if (!hasRenderer) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // Without mouse tracking, which Qt leaves off by default, moves arrive only while a button is
    // held.
    mouse.Move(camera, point.x(), point.y());
}

void CQuorva3DView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!hasRenderer) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        mouse.LeftUp(camera);
    } else if (event->button() == Qt::RightButton) {
        mouse.RightUp(camera);
    }
}

bool SaveViewImage(CQuorva3DView& view, const std::string& path, std::string& error)
{
    const QImage frame = view.RenderedFrame();
    // Checked before writing, so a view without a picture leaves the file at path untouched.
    if (frame.isNull()) {
        error = "the animation view has no picture to save (it has no usable OpenGL context)";
        return false;
    }
    return WriteImageFile(frame, path, error);
}
