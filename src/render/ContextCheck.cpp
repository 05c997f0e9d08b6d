/*
 * Turns each shortfall of a context's format into a phrase and joins the phrases with commas, so
 * one message can name several.
 */
#include "render/ContextCheck.h"

#include <QStringList>
#include <QSurfaceFormat>

QString MissingContextFeatures(const QSurfaceFormat& format)
{
    QStringList missing;
    // The minor version counts only when the major is 2: 2.0 is refused, 3.0 passes.
    if (format.majorVersion() < 2 || (format.majorVersion() == 2 && format.minorVersion() < 1)) {
        missing << QStringLiteral("OpenGL 2.1 (it has %1.%2)").arg(format.majorVersion()).arg(format.minorVersion());
    }
    if (format.profile() == QSurfaceFormat::CoreProfile) {
        missing << QStringLiteral("the compatibility profile");
    }
    if (format.depthBufferSize() == 0) {
        missing << QStringLiteral("a depth buffer");
    }
    return missing.join(QStringLiteral(", "));
}
