#pragma once
// Base of every geometry value and model object. `Describe` gives the short text the
// model tree shows; `Complete` fills in whatever the geometry file left out.

#include <string_view>

class SNumberHandler;

class SObject {
public:
    virtual ~SObject();

    // Writes at most capacity - 1 characters and a terminator; a longer text is cut.
    virtual char* Describe(char* buffer, int capacity) const;
    // Fills in missing parts with defaults (numbers it creates are adopted by `handler`).
    virtual bool Complete(SNumberHandler& handler) = 0;

protected:
    SObject() = default;
    SObject(const SObject&) = default;
    SObject& operator=(const SObject&) = default;

    // The capacity rule of Describe, for every class.
    static char* CopyDescription(std::string_view text, char* buffer, int capacity);
};
