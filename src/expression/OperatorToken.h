#pragma once
// One operator found in a window: its type number (0: the character is not an operator
// here, e.g. a sign that belongs to a number), where it stands and how tightly it binds.

#include <cstdint>

struct OperatorToken {
    int type;
    const char* position;
    int length;               // 1 or 2
    std::int16_t precedence;  // higher binds more tightly
};
