#pragma once
// Finding the ball of the pixel tests in a frame, and where the camera maths says it is;
// comparing frames pixel by pixel.

#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"

#include <QImage>

#include <array>
#include <cmath>

struct Disc {
    double x = 0;  // centre, image coordinates (top row first, pixel centres at +0.5)
    double y = 0;
    double radius = 0;  // of the disc with the same area
    int pixels = 0;
};

// The red pixels of the frame (the ball is lit red over a black background).
inline Disc RedDisc(const QImage& image)
{
    Disc disc;
    double sumX = 0;
    double sumY = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 30 && qGreen(p) * 4 < qRed(p) && qBlue(p) * 4 < qRed(p)) {
                ++disc.pixels;
                sumX += x + 0.5;
                sumY += y + 0.5;
            }
        }
    }
    if (disc.pixels > 0) {
        disc.x = sumX / disc.pixels;
        disc.y = sumY / disc.pixels;
        disc.radius = std::sqrt(disc.pixels / 3.14159265358979);
    }
    return disc;
}

// Where a sphere at `centre` of `radius` appears in a width x height frame of `camera`,
// worked out from the eye, look-at point and up vector and the perspective projection.
inline Disc PredictedDisc(const S3DView_GL& camera, const std::array<double, 3>& centre, double radius, int width,
                          int height)
{
    using V = std::array<double, 3>;
    const auto eyeF = camera.Eye();
    const auto atF = camera.LookAt();
    const auto upF = camera.UpVector();
    const V eye{eyeF[0], eyeF[1], eyeF[2]};
    const V up{upF[0], upF[1], upF[2]};
    auto sub = [](const V& a, const V& b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto cross = [](const V& a, const V& b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    V forward = sub(V{atF[0], atF[1], atF[2]}, eye);
    const double length = std::sqrt(dot(forward, forward));
    forward = {forward[0] / length, forward[1] / length, forward[2] / length};
    const V right = cross(forward, up);
    const V relative = sub(centre, eye);
    const double depth = dot(relative, forward);
    const double f = 1.0 / std::tan(camera.Scene().fieldOfView.Get() * 3.14159265358979 / 360.0);
    const double aspect = static_cast<double>(width) / height;
    const double ndcX = f / aspect * dot(relative, right) / depth;
    const double ndcY = f * dot(relative, up) / depth;
    Disc disc;
    disc.x = (ndcX + 1) / 2 * width;
    disc.y = height - (ndcY + 1) / 2 * height;
    disc.radius = f * radius / depth * height / 2;
    return disc;
}

// Pixels whose red, green and blue differ (alpha aside); -1 for frames of other sizes.
inline long DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        return -1;
    }
    long different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            different += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff) ? 1 : 0;
        }
    }
    return different;
}

// Pixels that are not the black background.
inline long LitPixels(const QImage& image)
{
    long lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            lit += (image.pixel(x, y) & 0xffffff) != 0 ? 1 : 0;
        }
    }
    return lit;
}
