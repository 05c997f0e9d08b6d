#pragma once
// Keeps the simulation's current values (state, discrete state, parameters) and puts
// them back, with the input signals and animation values computed from them, when it
// goes: work that poses the model at other rows (framing the camera over a run) leaves
// what the user sees, and any value the user edited, as it was.

#include <vector>

class CQuorvaDoc;

namespace kinovo {

class HeldValues {
public:
    explicit HeldValues(CQuorvaDoc& document);
    ~HeldValues();
    HeldValues(const HeldValues&) = delete;
    HeldValues& operator=(const HeldValues&) = delete;

private:
    CQuorvaDoc& document;
    std::vector<double> state;
    std::vector<double> params;
    int discState = 0;
};

} // namespace kinovo
