#pragma once
// Live numbers of the geometry model: a simulation variable (SAnimatedNumber), a
// constant (SConstantNumber) or an expression over variables (SExpression). Every
// reader asks for the value at the moment it needs it; nothing is cached.

#include "geometry/SObject.h"

#include <string>
#include <utility>

class SNumber : public SObject {
public:
    char* Describe(char* buffer, int capacity) const override;
    bool Complete(SNumberHandler& handler) override;

    virtual double Value() const = 0;
    virtual void SetValue(double value);
    virtual std::string Text() const = 0;

    const std::string& Name() const { return name; }

protected:
    explicit SNumber(std::string name = {}) : name(std::move(name)) {}

    std::string name;
};

// The number the document keeps for one simulation variable; its name is the variable's.
class SAnimatedNumber : public SNumber {
public:
    explicit SAnimatedNumber(std::string name) : SNumber(std::move(name)) {}

    double Value() const override { return value; }
    void SetValue(double newValue) override { value = newValue; }
    std::string Text() const override { return name; }

private:
    double value = 0;
};

class SConstantNumber : public SNumber {
public:
    explicit SConstantNumber(double value) : value(value) {}

    double Value() const override { return value; }
    void SetValue(double newValue) override { value = newValue; }
    // The value in the "%lg" form.
    std::string Text() const override;

private:
    double value;
};
