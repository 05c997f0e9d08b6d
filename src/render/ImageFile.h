#pragma once
// Picture files of the animation view: BMP in the layout of a 32-bit device-independent
// bitmap (14-byte file header, 40-byte info header, no colour table, rows from offset
// 54, bottom row first, blue-green-red-zero pixels), or PNG.

#include "document/QuorvaDoc.h"

#include <QImage>

#include <string>

// The whole BMP file of `image`.
std::string EncodeBmp(const QImage& image);

// Writes `image` to `path`: PNG when the name ends in ".png" (any case), BMP otherwise.
// The file is replaced only once the new one is complete. False, with `error`, when it
// could not be written.
bool WriteImageFile(const QImage& image, const std::string& path, std::string& error);

// The save dialog of "Save view as image": BMP first, PNG offered too.
FileDialogSetup ImageSaveDialogSetup();
