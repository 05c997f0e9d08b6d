#pragma once
// Declarations that a program writes into C source it generates, kept as one text with
// the declarations this program compiles, so that the two cannot drift apart:
//     KINOVO_DECLARED_WITH_TEXT(kPointText, struct point { double x, y; };)
// declares struct point and a constant kPointText holding "struct point { double x, y; };".

#define KINOVO_DECLARED_WITH_TEXT(textName, ...) \
    __VA_ARGS__                                  \
    inline constexpr const char textName[] = #__VA_ARGS__;
