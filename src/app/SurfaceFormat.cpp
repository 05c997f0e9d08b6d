/*
 * Makes one format Qt's default, so surfaces created afterwards without their own format inherit
 * it.
 */
#include "app/SurfaceFormat.h"

#include <QSurfaceFormat>

void SetDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}
