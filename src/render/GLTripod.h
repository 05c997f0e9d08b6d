#pragma once
// The three axis arrows of a body and of the views' look-at marker: blue along z, green
// along y, red along x. An arrow of length L is a shaft widening from 0 to r = 0.1 L,
// then a head from r to 0 over 0.2 L, so it reaches 1.2 L.

#include "render/SGLInterface.h"

void DrawTripod(SGLInterface& gl, SGLInterface::Quadric quadric, float length, int slices, int stacks);
