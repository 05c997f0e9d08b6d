#pragma once
// The root of a geometry: one module holding the module body, which holds the bodies
// of the file. The module body's full name is kModuleBodyName.

#include "geometry/SBody.h"
#include "geometry/SObject.h"

#include <memory>
#include <string>
#include <vector>

class SModule : public SObject {
public:
    static constexpr const char* kModuleBodyName = "62181_MODULE_BODY_18126";

    explicit SModule(std::string name);
    ~SModule() override;

    // The name.
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler& handler) override;

    std::string name;
    std::vector<std::unique_ptr<SBody>> bodies;
};
