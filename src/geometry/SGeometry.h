#pragma once
// A component: a named group of shapes in a body (it may hold mesh-file shapes).

#include "geometry/SObject.h"
#include "geometry/SShape.h"

#include <memory>
#include <string>
#include <vector>

class SGeometry : public SObject {
public:
    explicit SGeometry(std::string name);
    ~SGeometry() override;

    // The name.
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler& handler) override;

    std::string name;
    std::vector<std::unique_ptr<SShape>> shapes;  // file order
};
