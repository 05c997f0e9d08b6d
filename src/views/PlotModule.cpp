// The entry point of the plot module that kinovo-run opens for --plot. The drawing needs
// a QGuiApplication for its fonts; without one the module makes its own on the
// "offscreen" platform, so no display is needed.

#include "views/PlotDrawing.h"
#include "views/PlotExport.h"
#include "views/PlotModuleApi.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void ReportError(const KinovoPlotRequest& request, const QString& text)
{
    if (request.error == nullptr || request.errorCapacity == 0) {
        return;
    }
    const QByteArray bytes = text.toUtf8();
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), request.errorCapacity - 1);
    std::memcpy(request.error, bytes.constData(), length);
    request.error[length] = '\0';
}

// Qt's notes about its own set-up (a missing runtime folder and the like) are not the
// batch runner's business; its errors still show.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    qInstallMessageHandler(QuietMessages);
    static int argc = 3;
    static char name[] = "kinovo-run";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static QGuiApplication application(argc, argv);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int kinovo_plot_write(const KinovoPlotRequest* request)
{
    if (request == nullptr) {
        return 1;
    }
    if (request->path == nullptr || request->width < 1 || request->height < 1 || request->width > 20000 ||
        request->height > 20000) {
        ReportError(*request, "the picture needs a file name and a size from 1x1 to 20000x20000");
        return 1;
    }
    EnsureGuiApplication();
    kinovo::PlotPicture picture;
    for (std::size_t i = 0; i < request->curveCount; ++i) {
        const KinovoPlotCurve& curve = request->curves[i];
        picture.curves.push_back({QString::fromUtf8(curve.name ? curve.name : ""), kinovo::CurveColour(i),
                                  std::make_shared<kinovo::ArrayPlotSource>(curve.times, curve.values, curve.count)});
    }
    picture.range = kinovo::FitRange(picture.curves);
    if (request->hasCursor) {
        picture.cursorTime = request->cursorTime;
    }
    QString error;
    if (!kinovo::ExportPlot(picture, QSize(request->width, request->height), QString::fromUtf8(request->path), error)) {
        ReportError(*request, error);
        return 1;
    }
    return 0;
}
