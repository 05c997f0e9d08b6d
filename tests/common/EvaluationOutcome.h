#pragma once
// What one evaluation of an expression gave, a value or an error, and whether two such
// outcomes agree: used to hold the compiled evaluation against the tree walk, by the
// tests and by the fuzz target alike.

#include "expression/ParseErrorMsg.h"

#include <cmath>
#include <cstring>

namespace kinovo::test {

struct Outcome {
    bool failed = false;
    ParseErrorMsg error{};
    double value = 0.0;
};

template <class Evaluation>
Outcome Observe(Evaluation evaluate)
{
    Outcome outcome;
    try {
        outcome.value = evaluate();
    } catch (const ParseErrorMsg& e) {
        outcome.failed = true;
        outcome.error = e;
    }
    return outcome;
}

// Equal bit for bit; any two not-a-numbers count as equal (the hardware chooses which
// operand's payload a result carries).
inline bool SameValue(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same value, or the same error at the same positions.
inline bool SameOutcome(const Outcome& a, const Outcome& b)
{
    if (a.failed || b.failed)
        return a.failed == b.failed && a.error.type == b.error.type && a.error.start == b.error.start &&
               a.error.end == b.error.end;
    return SameValue(a.value, b.value);
}

} // namespace kinovo::test
