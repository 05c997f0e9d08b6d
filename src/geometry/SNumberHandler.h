#pragma once
// Binds the names of simulation variables to their numbers and owns every number of
// the geometries read while a simulation is loaded.

#include <map>
#include <memory>
#include <string>
#include <vector>

class SAnimatedNumber;
class SNumber;

class SNumberHandler {
public:
    SNumberHandler();
    virtual ~SNumberHandler();

    SNumberHandler(const SNumberHandler&) = delete;
    SNumberHandler& operator=(const SNumberHandler&) = delete;

    // Enters the number under its name; false for an empty name or one already taken
    // (the first stays). Does not adopt it.
    bool Register(SAnimatedNumber* number);
    // Exact, case-sensitive lookup; null when nothing is registered under `name`.
    SAnimatedNumber* Find(const std::string& name) const;

    // Takes ownership; the number lives until the handler is destroyed.
    void Adopt(SNumber* number);
    template <class T>
    T* Adopt(std::unique_ptr<T> number)
    {
        T* raw = number.get();
        Adopt(number.release());
        return raw;
    }

    size_t OwnedCount() const { return ownedNumbers.size(); }

private:
    std::map<std::string, SAnimatedNumber*> registry;
    std::vector<std::unique_ptr<SNumber>> ownedNumbers;
};
