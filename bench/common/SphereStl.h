/*
 * Builds a test mesh without needing a model file on disk: a grid of stacks from pole to pole and
 * slices around the z axis is turned into points, and each grid cell is written as two triangles
 * in the record layout of a binary STL.
 */
#pragma once
// A closed, finely tessellated sphere written as a binary STL, for the mesh benchmarks:
// 2 x bands x bands triangles (the poles' slivers included) of radius 1 about the origin.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void WriteSphereStl(const std::string& path, int bands)
{
    const auto point = [bands](int stack, int slice) {
        const double theta = M_PI * stack / bands;
        const double phi = 2 * M_PI * slice / bands;
        return std::vector<float>{static_cast<float>(std::sin(theta) * std::cos(phi)),
                                  static_cast<float>(std::sin(theta) * std::sin(phi)),
                                  static_cast<float>(std::cos(theta))};
    };
    std::ofstream out(path, std::ios::binary);
    const char header[80] = "sphere";
    out.write(header, sizeof header);
    // A binary STL reader takes the facet count from here, so it must match the loops below: two
    // facets per cell, bands x bands cells, e.g. 250,632 for 354 bands.
    const auto count = static_cast<std::uint32_t>(2 * bands * bands);
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    const auto facet = [&out](const std::vector<float>& a, const std::vector<float>& b, const std::vector<float>& c) {
        float values[12];
        for (int axis = 0; axis < 3; ++axis) {
            values[axis] = (a[axis] + b[axis] + c[axis]) / 3;  // outward enough for a sphere
            values[3 + axis] = a[axis];
            values[6 + axis] = b[axis];
            values[9 + axis] = c[axis];
        }
        out.write(reinterpret_cast<const char*>(values), sizeof values);
        const std::uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), sizeof attributes);
    };
    for (int stack = 0; stack < bands; ++stack) {
        for (int slice = 0; slice < bands; ++slice) {
            // Corners run down a stack, then on a slice, which is counterclockwise seen from
            // outside and agrees with the outward normal.
            const auto a = point(stack, slice), b = point(stack + 1, slice);
            const auto c = point(stack + 1, slice + 1), d = point(stack, slice + 1);
            facet(a, b, c);
            facet(a, c, d);
        }
    }
}
