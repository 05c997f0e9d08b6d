#pragma once
// Van der Pol with mu = 1000, y1' = y2, y2' = mu (1 - y1^2) y2 - y1, from y = (2, 0): y1 at
// t = 500, 1000, ..., 3000. Computed with CVODE BDF at AbsTol = RelTol = 1e-14 and maximum
// step 0.001 (3.0 million steps); ode23s at 1e-14 (maximum step 0.05, 2.8 million steps)
// agrees within 1.5e-10 at every point, so these values are good to a few 1e-10.

namespace kinovo::test {

constexpr double kVanDerPolMu = 1000.0;
constexpr double kVanDerPolStart[] = {2.0, 0.0};
constexpr double kVanDerPolEnd = 3000.0;
constexpr double kVanDerPolReferenceStep = 500.0;
constexpr double kVanDerPolReferenceY1[] = {
    1.59676895104755401e+00,   // t = 500
    -1.86364625479586743e+00,  // t = 1000
    -1.35474591944099099e+00,  // t = 1500
    1.70616773213522754e+00,   // t = 2000
    -1.94653951783305823e+00,  // t = 2500
    -1.51060693692480452e+00,  // t = 3000
};

} // namespace kinovo::test
