#pragma once
// Bookkeeping of one interpreter construction on the current thread: the partner of
// every parenthesis of the text (so that no window has to be rescanned to find it) and
// the nesting guard that keeps recursion over the tree shallow.

#include <cstdint>
#include <vector>

namespace kinovo {

// The deepest nesting a text may have; deeper texts are rejected with error 4 at 0, 0
// before the parser recurses into them. Nesting is what the parser and the walks over
// the tree recurse into: brackets, function arguments, prefix operators and operands
// of another precedence. A chain of operators of one precedence (a + b - c + ...) is one
// level however long it is: parsing reads it in a loop, and every walk over the tree
// crosses it in a loop. Parsing, simplifying, copying, differentiating, printing and
// evaluating a tree nested this deep needs a small part of a default 8 MiB stack.
inline constexpr int kMaxExpressionDepth = 256;

// The nesting depth of the text [first, last] as the parser recurses into it (a single
// operand is 1, a chain is one more than its deepest operand), found in one pass without
// recursion; -1 when the parentheses do not balance (the parser then reports that
// itself, before recursing).
int EstimateNestingDepth(const char* first, const char* last);

class ParseSession {
public:
    ParseSession(const char* text, const char* end); // [text, end)
    ~ParseSession();
    ParseSession(const ParseSession&) = delete;
    ParseSession& operator=(const ParseSession&) = delete;

    // The session parsing the text that `position` lies in, or null.
    static ParseSession* Covering(const char* position);

    // The ")" that closes the "(" at `open`, or null when it has none.
    const char* MatchingClose(const char* open) const;

private:
    const char* text;
    const char* end;
    std::vector<std::int32_t> partner; // per "(": offset of its ")", or -1
    ParseSession* outer;
};

// Counts one level of Parse on this thread; raises error 4 (0, 0) beyond the bound.
class NestingGuard {
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

} // namespace kinovo
