/*
 * Describes, completes and accesses nine borrowed numbers stored row by row.
 */
#include "geometry/SMatrix3x3.h"

#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"

#include <memory>
#include <string>

char* SMatrix3x3::Describe(char* buffer, int capacity) const
{
    // The identity reads "[[1, 0, 0] [0, 1, 0] [0, 0, 1]]"; an absent element leaves its place
    // blank but keeps the comma.
    std::string text = "[";
    for (int i = 0; i < 3; ++i) {
        text += i == 0 ? "[" : " [";
        for (int j = 0; j < 3; ++j) {
            if (j > 0)
                text += ", ";
            if (const SNumber* element = Element(i, j))
                text += element->Text();
        }
        text += "]";
    }
    text += "]";
    return CopyDescription(text, buffer, capacity);
}

bool SMatrix3x3::Complete(SNumberHandler& handler)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // A reference to the slot, so the assignment lands in the array. Each default is a
            // constant of its own, so changing one element leaves the others alone.
            SNumber*& element = elements[Index(i, j)];
            if (element == nullptr)
                element = handler.Adopt(std::make_unique<SConstantNumber>(i == j ? 1.0 : 0.0));
        }
    }
    return true;
}

double SMatrix3x3::Get(int i, int j) const
{
    const SNumber* element = Element(i, j);
    return element ? element->Value() : 0.0;
}

void SMatrix3x3::Set(int i, int j, SNumber* number)
{
    // Row and column run from 0 to 2; (3, 0) gives index 9, which at() rejects with an exception.
    elements.at(Index(i, j)) = number;
}
