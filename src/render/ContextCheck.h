#pragma once
// Whether a GL context can do the fixed-function drawing of the scene.

#include <QString>

class QSurfaceFormat;

// What the context of `format` lacks ("" when it has everything): at least GL 2.1, not a
// core profile (the fixed-function calls need the compatibility profile), a depth buffer.
QString MissingContextFeatures(const QSurfaceFormat& format);
