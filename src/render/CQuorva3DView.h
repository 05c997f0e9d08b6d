#pragma once
// The animation window: the document's scene seen through this view's own orbiting
// camera, in its own GL context. GL is issued only in initializeGL, resizeGL and
// paintGL; everything else changes values and asks for a frame.

#include "document/QuorvaDoc.h"
#include "render/BandedFrames.h"
#include "render/S3DViewMouse.h"
#include "render/S3DView_GL.h"
#include "render/SGLImmediate.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QString>

#include <memory>
#include <string>

class S3D_GL;

class CQuorva3DView : public QOpenGLWidget, public DocumentView {
    Q_OBJECT

public:
    // The command numbers of the camera and graphics bars.
    enum Command {
        CommandResetCamera = 32816,
        CommandViewAll = 32920,
        CommandStopFollowing = 32921,
        CommandMoveLookAt = 32820,
        CommandRotateZoom = 32821,
        CommandSaveImage = 32871,
        CommandSaveMovie = 32872,
        CommandVerticesOnly = 32878,
        CommandWireframe = 32879,
        CommandSolidPolygons = 32880,
    };

    CQuorva3DView(CQuorvaDoc& document, S3D_GL& scene, QWidget* parent = nullptr);
    ~CQuorva3DView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    // Save view as image (32871) needs the frame's file dialog first, then SaveViewImage:
    // HandleCommand leaves it to the caller and returns false, as for any foreign id. So
    // does Save view as video (32872, then SaveViewVideo), which is enabled while a
    // geometry is loaded in a build with video export.
    bool HandleCommand(int id);
    bool IsCommandEnabled(int id) const;
    // The active mouse mode and polygon mode show as checked.
    bool IsCommandChecked(int id) const;

    CQuorvaDoc& Document() const { return document; }

    // True once the view has a usable context.
    bool HasRenderer() const { return hasRenderer; }
    S3DView_GL& Camera() { return camera; }
    const S3DViewMouse& Mouse() const { return mouse; }

    // View All: the camera aimed at the model over the current DataSet and moved back until
    // it fits this view, its angles kept.
    void ViewAll();

    // A frame rendered now and read back; a null image while the view has no renderer.
    QImage RenderedFrame();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ReportContextProblem(const QString& missing);
    // Puts the look-at point on the document's followed body, where the model is now.
    void FollowBody();
    // The geometry was (re)loaded: the reset camera, framed when the Preferences ask so.
    void CameraForNewGeometry();
    // Deletes this view's GL objects while its context still exists.
    void ReleaseGL();

    CQuorvaDoc& document;
    S3DView_GL camera;
    S3DViewMouse mouse;
    SGLImmediate gl;
    // A large scene's frames are drawn in bands by contexts of their own.
    std::unique_ptr<SBandedFrames> bands;
    bool initializeCalled = false;
    bool hasRenderer = false;
    bool problemReported = false;
    bool markerStale = false;
    bool projectionStale = false;
};

// Renders a fresh frame of `view` and writes it as BMP, or PNG for a name ending ".png".
// False, with `error` saying why, when the view has no picture or the file was not written.
bool SaveViewImage(CQuorva3DView& view, const std::string& path, std::string& error);
