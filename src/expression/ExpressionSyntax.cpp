/*
 * Decides from single characters and their neighbours what a sign means and which operator starts
 * at a position. ClassifySignAt looks back past blanks for the previous character; its answer then
 * goes to ClassifyOperatorAt, which uses it for plus and minus only. Both just read the window and
 * keep no state.
 */
#include "expression/ExpressionSyntax.h"

#include "expression/ExpressionTables.h"

namespace kinovo {

namespace {

const char* NextNonBlank(const char* p, const char* last)
{
    while (p <= last && IsBlankChar(*p))
        ++p;
    return p;
}

// The nearest non-blank character before p, or null when there is none from `first` on.
const char* PreviousNonBlank(const char* first, const char* p)
{
    while (p > first) {
        --p;
        if (!IsBlankChar(*p))
            return p;
    }
    return nullptr;
}

bool StartsOperand(char c, bool parenthesisAllowed)
{
    return IsLetterChar(c) || IsDigitChar(c) || c == '.' || (parenthesisAllowed && c == '(');
}

} // namespace

int ClassifySignAt(const char* first, const char* last, const char* p)
{
    const char* before = PreviousNonBlank(first, p);
    if (before == nullptr) {
        const char* next = NextNonBlank(p + 1, last);
        return next <= last && StartsOperand(*next, true) ? kSignPrefix : kSignInvalid;
    }
    const char c = *before;
    if (c == '(' || IsOperatorChar(c))
        return kSignPrefix;
    // In 2e-3 a digit stands before the e and a 3 follows, so the sign belongs to the number. In
    // rate-1 a letter stands before the e, so the e ends a name and the sign is binary. An
    // exponent cannot start with a parenthesis, which makes 2e-( invalid.
    if (c == 'e' || c == 'E') {
        const char* mantissaEnd = PreviousNonBlank(first, before);
        if (mantissaEnd == nullptr || !IsDigitChar(*mantissaEnd))
            return kSignBinary;
        const char* next = NextNonBlank(p + 1, last);
        return next <= last && StartsOperand(*next, false) ? kSignExponent : kSignInvalid;
    }
    return kSignBinary;
}

OperatorShape ClassifyOperatorAt(const char* p, const char* last, int sign)
{
    // At the window's last character the lookahead is a zero, so a two-character operator never
    // reaches past the end.
    const char next = p < last ? p[1] : '\0';
    switch (*p) {
    case '!':
        if (next == '&') return {20, 2};
        if (next == '=') return {12, 2};
        return {17, 1};
    case '%': return {7, 1};
    case '&': return next == '&' ? OperatorShape{15, 2} : OperatorShape{18, 1};
    case '*': return {5, 1};
    case '+': return {sign == kSignBinary ? 3 : 0, 1};
    case '-':
        if (sign == kSignBinary) return {4, 1};
        return {sign == kSignPrefix ? 2 : 0, 1};
    case '/': return {6, 1};
    case '<': return next == '=' ? OperatorShape{13, 2} : OperatorShape{9, 1};
    case '=': return next == '=' ? OperatorShape{11, 2} : OperatorShape{-1, 1};
    case '>': return next == '=' ? OperatorShape{14, 2} : OperatorShape{10, 1};
    case '^': return {8, 1};
    case '|': return next == '|' ? OperatorShape{16, 2} : OperatorShape{19, 1};
    case '~': return {21, 1};
    default: return {0, 1};
    }
}

} // namespace kinovo
