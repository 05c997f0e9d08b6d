#pragma once
// What the lagrangian section of an equation file gives, as read and before anything is
// derived from it:
//
//     lagrangian {
//         velocity[q] = w;          // the state w is the velocity of the coordinate q
//         kinetic = ...;            // required
//         potential = ...;          // optional, like the two below
//         dissipation = ...;        // Rayleigh dissipation function
//         force[q] = ...;           // generalized force on a coordinate
//     }

#include "equations/Equation.h"

#include <memory>
#include <string>
#include <vector>

struct LagrangianSection {
    struct Coordinate {
        int coordinate; // state indices
        int velocity;
        int line;
    };
    // An energy or a force as compiled, with the line it was read on.
    struct Energy {
        std::unique_ptr<Equation> equation;
        int line = 0;
    };
    struct Force {
        std::string name;
        Energy value;
    };

    std::vector<Coordinate> coordinates;
    Energy kinetic;
    Energy potential;
    Energy dissipation;
    std::vector<Force> forces;
    int closingLine = 0;

    // The position of `state` in `coordinates`, as coordinate or as velocity; -1 if none.
    int CoordinateOf(int state) const
    {
        for (std::size_t i = 0; i < coordinates.size(); ++i)
            if (coordinates[i].coordinate == state || coordinates[i].velocity == state)
                return static_cast<int>(i);
        return -1;
    }
};
