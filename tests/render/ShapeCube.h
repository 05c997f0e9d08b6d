#pragma once
// A generated geometry of many shapes, for the frames drawn in bands.

#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

// A cube of n x n x n shapes of all three kinds, a body for each layer, the odd layers
// moved along x by the variable `dx`.
inline std::string ShapeCube(int n)
{
    std::ostringstream text;
    text << "module cube {\n";
    for (int layer = 0; layer < n; ++layer) {
        text << "  body layer" << layer << " {\n    point { " << (layer % 2 == 1 ? "dx" : "0") << ", 0, "
             << -0.3 * n + 0.6 * layer << " }\n";
        for (int row = 0; row < n; ++row) {
            for (int column = 0; column < n; ++column) {
                const double x = -0.3 * n + 0.6 * column;
                const double y = -0.3 * n + 0.6 * row;
                const int index = n * n * layer + n * row + column;
                text << "    ";
                const std::string where = "point { " + std::to_string(x) + ", " + std::to_string(y) + ", 0 } ";
                const std::string color = "color { " + std::to_string(0.3 + 0.1 * (index % 7)) + ", 0.5, 0.2 }";
                switch (index % 3) {
                case 0:
                    text << "sphere { radius 0.25 " << where << color << " }\n";
                    break;
                case 1:
                    text << "cylinder { radius 0.2 length 0.5 " << where << color << " }\n";
                    break;
                default:
                    text << "block { xlength 0.35 ylength 0.3 zlength 0.4 " << where << color << " }\n";
                    break;
                }
            }
        }
        text << "  }\n";
    }
    text << "}\n";
    return text.str();
}

// ShapeCube(n) read, with the variable `dx` (0.1 to start with) it refers to. `module` is
// null when it did not parse, and `log` then says why.
struct ShapeCubeGeometry {
    explicit ShapeCubeGeometry(int n) : dx(new SAnimatedNumber("dx"))
    {
        handler.Adopt(dx);
        handler.Register(dx);
        dx->SetValue(0.1);
        std::istringstream in(ShapeCube(n));
        SParser parser(in, "cube.geo");
        testing::internal::CaptureStdout();
        const int result = parser.Parse(module, handler);
        log = testing::internal::GetCapturedStdout();
        if (result != 0) {
            module.reset();
        }
    }

    SNumberHandler handler;
    SAnimatedNumber* dx;
    std::unique_ptr<SModule> module;
    std::string log;
};
