#pragma once
// The surface every GL view and frame of the program gets: fixed-function OpenGL 2.1
// (compatibility profile) with a 24-bit depth and an 8-bit stencil buffer.

#include <QSurfaceFormat>

inline QSurfaceFormat FixedFunctionFormat()
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

// Makes it the default of every surface and context; before QApplication exists.
inline void SetDefaultSurfaceFormat()
{
    QSurfaceFormat::setDefaultFormat(FixedFunctionFormat());
}
