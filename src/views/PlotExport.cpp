/*
 * Renders a plot picture through DrawPlot into an SVG or PNG file. ExportPlot checks the size and
 * picks the writer by the file name's ending. Both writers go through QSaveFile, which puts the
 * data under the final name only at commit, so a failed export leaves an existing file as it was.
 */
#include "views/PlotExport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace kinovo {
namespace {

bool WriteSvg(const PlotPicture& picture, const QSize& size, const QString& path, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    // A view box equal to the size makes one drawing unit one pixel, so DrawPlot's pixel margins
    // hold here too.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The CSS pixel, so that browsers show the drawing at the size asked for.
    generator.setResolution(96);
    generator.setTitle("Kinovo plot");
    {
        // The inner scope ends the painter before the commit; the generator finishes its output to
        // the file when painting ends.
        QPainter painter;
        if (!painter.begin(&generator)) {
            error = "cannot draw the SVG picture";
            file.cancelWriting();
            return false;
        }
        DrawPlot(painter, QRect(QPoint(0, 0), size), picture);
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool WritePng(const PlotPicture& picture, const QSize& size, const QString& path, QString& error)
{
    QImage image(size, QImage::Format_RGB32);
    // QImage is null when its memory cannot be had. This is tested before the file is opened.
    if (image.isNull()) {
        error = "the picture is too large";
        return false;
    }
    {
        QPainter painter(&image);
        // The new image's pixels are not initialised; DrawPlot fills the whole rectangle with
        // white first.
        DrawPlot(painter, image.rect(), picture);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (!image.save(&file, "PNG")) {
        error = "cannot encode the PNG picture";
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The ending is matched in either case, so "RUN.SVG" works. On success `error` is left untouched.
bool ExportPlot(const PlotPicture& picture, const QSize& size, const QString& path, QString& error)
{
    if (size.width() < 1 || size.height() < 1) {
        error = "the picture has no size";
        return false;
    }
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        return WriteSvg(picture, size, path, error);
    }
    if (path.endsWith(".png", Qt::CaseInsensitive)) {
        return WritePng(picture, size, path, error);
    }
    error = "the file name must end in .png or .svg";
    return false;
}

} // namespace kinovo
