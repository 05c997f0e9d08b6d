#pragma once
// The character-level rules of the expression language, shared by the parser and by
// the one-pass nesting estimate. Windows are [first, last], last inclusive.

namespace kinovo {

inline constexpr int kSignBinary = 0;
inline constexpr int kSignPrefix = 1;
inline constexpr int kSignExponent = 2;
inline constexpr int kSignInvalid = -1; // a sign with nothing to apply to (error 22)

// What the "+" or "-" at p is.
int ClassifySignAt(const char* first, const char* last, const char* p);

struct OperatorShape {
    int type;   // operator type; 0: not an operator here; -1: a single "=" (error 25)
    int length; // 1 or 2
};

// The operator that starts at the operator character p; `sign` is ClassifySignAt's
// answer when p is "+" or "-".
OperatorShape ClassifyOperatorAt(const char* p, const char* last, int sign);

} // namespace kinovo
