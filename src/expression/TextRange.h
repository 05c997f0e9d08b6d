#pragma once
// A window on an expression text. Positions in errors are offsets from `base`.

#include <string_view>

class FunctionInterpreter;

struct TextRange {
    const char* base;  // start of the whole expression text
    const char* first; // first character of the window
    const char* last;  // last character of the window, inclusive; before `first`: empty
    FunctionInterpreter* owner; // interpreter under construction; new variables bind to it

    bool IsEmpty() const { return last < first; }
};
