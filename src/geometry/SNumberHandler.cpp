/*
 * Keeps two separate sets: registered numbers, which are only pointed at, and adopted ones, which
 * are deleted with the handler.
 */
#include "geometry/SNumberHandler.h"

#include "geometry/SNumber.h"

SNumberHandler::SNumberHandler() = default;

SNumberHandler::~SNumberHandler()
{
    registry.clear();
    ownedNumbers.clear();
}

bool SNumberHandler::Register(SAnimatedNumber* number)
{
    if (number == nullptr)
        return false;
    const std::string name = number->Text();
    if (name.empty())
        return false;
    return registry.emplace(name, number).second;
}

SAnimatedNumber* SNumberHandler::Find(const std::string& name) const
{
    const auto found = registry.find(name);
    return found == registry.end() ? nullptr : found->second;
}

void SNumberHandler::Adopt(SNumber* number)
{
    // Hand over each number once; adopting the same pointer twice would delete it twice.
    if (number != nullptr)
        ownedNumbers.emplace_back(number);
}
