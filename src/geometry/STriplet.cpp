/*
 * Keeps three pointers to numbers and supplies constants, adopted by the handler, for the missing
 * ones. STriplet and SColor share CompleteWith and differ only in the default, 0 against 1.
 */
#include "geometry/STriplet.h"

#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"

#include <memory>
#include <string>

namespace {

std::string TextOf(const SNumber* number) { return number ? number->Text() : std::string(); }

} // namespace

char* STriplet::Describe(char* buffer, int capacity) const
{
    // A missing component leaves its place empty: texts "1" and "3" around a null give "[1, , 3]".
    const std::string text = "[" + TextOf(components[0]) + ", " + TextOf(components[1]) + ", " +
                             TextOf(components[2]) + "]";
    return CopyDescription(text, buffer, capacity);
}

bool STriplet::Complete(SNumberHandler& handler)
{
    return CompleteWith(handler, 0);
}

bool STriplet::CompleteWith(SNumberHandler& handler, double missingValue)
{
    for (SNumber*& component : components) {
        if (component == nullptr)
            component = handler.Adopt(std::make_unique<SConstantNumber>(missingValue));
    }
    return true;
}

double STriplet::Get(int i) const
{
    // at() throws std::out_of_range for an index outside 0..2, negative ones included.
    const SNumber* number = components.at(i);
    return number ? number->Value() : 0.0;
}

void STriplet::Set(int i, SNumber* number)
{
    components.at(i) = number;
}

void STriplet::SetAll(SNumber* n0, SNumber* n1, SNumber* n2)
{
    components = {n0, n1, n2};
}

bool SColor::Complete(SNumberHandler& handler)
{
    return CompleteWith(handler, 1);
}
