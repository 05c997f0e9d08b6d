#pragma once
// The surface every GL view of the program gets: fixed-function OpenGL 2.1 (compatibility
// profile) with a 24-bit depth and an 8-bit stencil buffer. Set before QApplication exists.

void SetDefaultSurfaceFormat();
