#pragma once
// Writes a plot to a PNG or SVG file, chosen by the file's extension.

#include "views/PlotDrawing.h"

#include <QSize>
#include <QString>

namespace kinovo {

// False, with the reason in `error`, when the extension is neither .png nor .svg or the
// file could not be written.
bool ExportPlot(const PlotPicture& picture, const QSize& size, const QString& path, QString& error);

} // namespace kinovo
