#pragma once
// The name of a mesh file as the geometry file gives it; the file is never opened.

#include "geometry/SObject.h"

#include <optional>
#include <string>
#include <utility>

class SFilename : public SObject {
public:
    SFilename() = default;

    // The path (empty while absent).
    char* Describe(char* buffer, int capacity) const override;
    // A missing path becomes the empty string.
    bool Complete(SNumberHandler& handler) override;

    bool HasPath() const { return path.has_value(); }
    const std::string& Path() const;
    void SetPath(std::string newPath) { path = std::move(newPath); }

private:
    std::optional<std::string> path;
};
