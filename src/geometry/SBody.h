#pragma once
// A rigid frame of the body tree, given relative to its parent body's frame (the
// module body's frame is the world frame): a local point x lies at R * x + p in the
// parent's frame, with p = `position` and R = `orientation`.

#include "geometry/SGeometry.h"
#include "geometry/SMatrix3x3.h"
#include "geometry/SObject.h"
#include "geometry/SShape.h"
#include "geometry/STriplet.h"

#include <memory>
#include <string>
#include <vector>

class SNumber;

class SBody : public SObject {
public:
    explicit SBody(std::string fullName);
    ~SBody() override;

    // The full name.
    char* Describe(char* buffer, int capacity) const override;
    // Creates and completes an absent position and orientation (origin, identity);
    // leaves `axisLength` absent.
    bool Complete(SNumberHandler& handler) override;

    std::string fullName;
    std::vector<std::unique_ptr<SGeometry>> components;  // file order, as all lists
    std::vector<std::unique_ptr<SBody>> children;
    std::vector<std::unique_ptr<SShape>> shapes;
    std::unique_ptr<STriplet> position;
    std::unique_ptr<SMatrix3x3> orientation;
    SNumber* axisLength = nullptr;  // belongs to the handler; null: no axis arrows
};
