#pragma once
// Three numbers: a position, a scale, or (SColor) red, green and blue in 0..1. The
// numbers belong to the handler; a triplet only points at them.

#include "geometry/SObject.h"

#include <array>

class SNumber;

class STriplet : public SObject {
public:
    STriplet() = default;

    char* Describe(char* buffer, int capacity) const override;
    // Missing components become the constant 0.
    bool Complete(SNumberHandler& handler) override;

    // The value of component i (0 while the component is absent).
    double Get(int i) const;
    void Set(int i, SNumber* number);
    void SetAll(SNumber* n0, SNumber* n1, SNumber* n2);
    SNumber* Component(int i) const { return components.at(i); }

protected:
    bool CompleteWith(SNumberHandler& handler, double missingValue);

private:
    std::array<SNumber*, 3> components{};
};

class SColor : public STriplet {
public:
    SColor() = default;

    // Missing components become the constant 1 (white).
    bool Complete(SNumberHandler& handler) override;
};
