#pragma once
// A 3x3 orientation matrix of nine numbers; element (row i, column j) sits at 3 * i + j.
// The numbers belong to the handler; the matrix only points at them.

#include "geometry/SObject.h"

#include <array>

class SNumber;

class SMatrix3x3 : public SObject {
public:
    SMatrix3x3() = default;

    char* Describe(char* buffer, int capacity) const override;
    // Missing diagonal elements become the constant 1, the others the constant 0.
    bool Complete(SNumberHandler& handler) override;

    // The value of element (row i, column j) (0 while it is absent).
    double Get(int i, int j) const;
    void Set(int i, int j, SNumber* number);
    SNumber* Element(int i, int j) const { return elements.at(Index(i, j)); }

private:
    static size_t Index(int i, int j) { return static_cast<size_t>(3 * i + j); }

    std::array<SNumber*, 9> elements{};
};
