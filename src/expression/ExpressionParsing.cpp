// The recursive splitter: each window is stripped of white space and enclosing
// parentheses, split at its loosest (rightmost) operator outside all parentheses, or
// read as a call NAME( ... ) or as a single operand.

#include "expression/Constant.h"
#include "expression/ExpressionSyntax.h"
#include "expression/ExpressionTables.h"
#include "expression/FunctionInterpreter.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/ParseSession.h"
#include "expression/Parser.h"
#include "expression/RandomFunction.h"
#include "expression/Variable.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Error positions count from the base of the text, not from the window, so nested windows all
// report places in the same text.
int Offset(const TextRange& range, const char* p) { return static_cast<int>(p - range.base); }

// The ")" that closes the "(" at `open` within the window, or null when it has none
// there. Uses the table of the text being parsed when there is one.
const char* ClosingParenthesis(const TextRange& range, const char* open)
{
    // The session's match may lie past the window's end, and such a "(" counts as unclosed within
    // this window.
    if (const kinovo::ParseSession* session = kinovo::ParseSession::Covering(open)) {
        const char* close = session->MatchingClose(open);
        return close != nullptr && close <= range.last ? close : nullptr;
    }
    // The count starts on the "(" at `open` itself, so it is 1 after the first step and comes back
    // to 0 only at the partner: in "(a(b)c)" it runs 1, 2, 1, 0.
    int depth = 0;
    for (const char* p = open; p <= range.last; ++p) {
        if (*p == '(')
            ++depth;
        else if (*p == ')' && --depth == 0)
            return p;
    }
    return nullptr;
}

// Falls back to the window's last character when there is no "(", so the result can be used as a
// position without a null test.
const char* FirstOpenParenthesis(const TextRange& range)
{
    for (const char* p = range.first; p <= range.last; ++p) {
        if (*p == '(')
            return p;
    }
    return range.last;
}

// The node is given the unparsed window: the text after a prefix operator, or a call's argument
// with its parentheses still on.
template <class Function>
std::unique_ptr<Parser> FunctionFromText(const TextRange& argument)
{
    return kinovo::NewNode<Function>(argument);
}

// The last non-blank character before p, not before `first` (which is not blank).
const char* LastNonBlankBefore(const char* first, const char* p)
{
    const char* q = p - 1;
    while (q > first && kinovo::IsBlankChar(*q))
        --q;
    return q;
}

// The operators of the split's precedence outside all parentheses make one chain,
// left-associative: a - b + c is (a - b) + c. Splitting at the rightmost of them and
// recursing into the left side would nest as deep as the chain is long and rescan the
// left side at every link; the chain is read from left to right in one pass instead.
// Each operand gets the window that splitting would give it: the first one ends just
// before the first operator, the others where the left side before the next operator
// ends once trimmed, the last one at the end of the window; so the errors, their
// positions and the order of the variables are the splitter's.
std::unique_ptr<Parser> ReadChain(Parser& parser, const TextRange& range, const OperatorToken& split,
                                  const char* chainFirst)
{
    // `chain` holds everything read so far and `pendingType` the operator that will join the next
    // operand to it. Both are unset only until the first operator is met.
    std::unique_ptr<Parser> chain;
    int pendingType = 0;
    const char* operandFirst = range.first;
    // Must run before `pendingType` is overwritten, because it joins with the operator that stands
    // before the operand. For a - b + c, the "-" takes a, the "+" builds a - b, and the end of the
    // window builds (a - b) + c.
    auto takeOperand = [&](const char* operandLast) {
        std::unique_ptr<Parser> operand = parser.Parse(TextRange{range.base, operandFirst, operandLast, range.owner});
        chain = chain ? parser.MakeOperator(pendingType, std::move(chain), std::move(operand)) : std::move(operand);
    };
    if (chainFirst == split.position) { // one operator: nothing to look for
        // The sides are parsed in separate statements because C++ leaves the order of evaluating
        // function arguments open, and an error on the left has to be raised before one on the
        // right.
        std::unique_ptr<Parser> left =
            parser.Parse(TextRange{range.base, range.first, split.position - 1, range.owner});
        std::unique_ptr<Parser> right =
            parser.Parse(TextRange{range.base, split.position + split.length, range.last, range.owner});
        return parser.MakeOperator(split.type, std::move(left), std::move(right));
    }
    // The window has been scanned for the split: its parentheses balance, every
    // operator in it classifies without error, and none of the split's precedence
    // stands before `chainFirst`.
    for (const char* p = chainFirst; p <= split.position; ++p) {
        if (*p == '(') {
            // Operators inside parentheses belong to an operand, so the scan resumes after the
            // closing one.
            p = ClosingParenthesis(range, p);
            continue;
        }
        if (!kinovo::IsOperatorChar(*p))
            continue;
        const OperatorToken token = parser.ClassifyOperator(range, p);
        // Type 0 marks an operator character that splits nothing; it stays in the text of the
        // operand around it.
        if (token.type != 0 && token.precedence == split.precedence) {
            // The exact end matters even though Parse trims its window, because the error for an
            // empty operand reports the window as it was before trimming.
            takeOperand(chain || pendingType != 0 ? LastNonBlankBefore(range.first, p) : p - 1);
            pendingType = token.type;
            operandFirst = p + token.length;
        }
        // Steps over the rest of a longer operator, so that its second character is not classified
        // as an operator of its own; the loop adds the last step.
        p += token.length - 1;
    }
    // The split is the rightmost operator of its precedence, so all that follows it is a single
    // operand.
    takeOperand(range.last);
    return chain;
}

// Decides the whole syntax before any conversion: an optional sign, digits with an optional point,
// an optional exponent. Text that fails here is not an error, since ParseOperand goes on to try it
// as a name.
bool IsDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "." alone is not.
    std::size_t digits = 0;
    while (i < n && kinovo::IsDigitChar(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && kinovo::IsDigitChar(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < n && kinovo::IsDigitChar(text[i])) {
            ++i;
            ++exponentDigits;
        }
        // An "e" without digits after it makes the whole text no number: "1e" ends up as a
        // variable's name.
        if (exponentDigits == 0)
            return false;
    }
    // Trailing characters disqualify the text, so "2x" is not read as 2.
    return i == n;
}

// A value too large for a double is infinite and one too small is zero, as the C
// library's conversion gives them.
double OutOfRangeValue(std::string_view digits, bool negative)
{
    // Only the direction of the overflow has to be found, since the conversion has already failed.
    // The value is taken as 0.ddd times a power of ten, and the sign of that power decides. The
    // digits come without their sign and have passed IsDecimalNumber, so the exponent part holds
    // nothing but an optional sign and digits.
    long long exponent = 0;
    const std::size_t e = digits.find_first_of("eE");
    std::string_view mantissa = digits.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view power = digits.substr(e + 1);
        const bool negativePower = !power.empty() && power[0] == '-';
        if (!power.empty() && (power[0] == '+' || power[0] == '-'))
            power.remove_prefix(1);
        for (char c : power) {
            exponent = exponent * 10 + (c - '0');
            // Stopping here keeps a very long exponent from overflowing the integer; the value can
            // reach at most 1000009, which is enough to settle the direction.
            if (exponent > 100000)
                break;
        }
        if (negativePower)
            exponent = -exponent;
    }
    // Position of the first significant digit relative to the decimal point.
    const std::size_t point = mantissa.find('.');
    const std::size_t integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t firstSignificant = mantissa.find_first_not_of("0.");
    long long magnitude = 0;
    // "123.4" gives 3, the digits before the point. "0.001" gives -(4 - 1 - 1) = -2, the zeros
    // after the point counted negatively.
    if (firstSignificant != std::string_view::npos) {
        if (firstSignificant < integerDigits)
            magnitude = static_cast<long long>(integerDigits - firstSignificant);
        else
            magnitude = -static_cast<long long>(firstSignificant - integerDigits - 1);
    }
    const double huge = std::numeric_limits<double>::infinity();
    // "1e400" gives 1 + 400 = 401 and so infinity; "0.001e-400" gives -2 - 400 = -402 and so zero.
    // A double's limits lie hundreds of powers away from 0, so the comparison needs no finer
    // bound.
    const double value = magnitude + exponent > 0 ? huge : 0.0;
    return negative ? -value : value;
}

double ConvertDecimal(std::string_view text)
{
    bool negative = false;
    // std::from_chars accepts no leading "+", so the sign is taken off here and put back at the
    // end; "-0" therefore gives negative zero.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                        std::chars_format::general);
    // On this error std::from_chars leaves `value` unchanged, so it would still be 0 for a number
    // that is too large.
    if (result.ec == std::errc::result_out_of_range)
        return OutOfRangeValue(text, negative);
    return negative ? -value : value;
}

// FindSplitOperator's scan; it also tells where the first operator of the split's
// precedence stands, where the chain of the split begins.
OperatorToken ScanForSplit(Parser& parser, const TextRange& range, const char*& chainFirst)
{
    // If no operator is found this is returned as it stands, and its type 0 tells the caller so.
    OperatorToken best{0, range.first, 1, kinovo::kOperandPrecedence};
    chainFirst = range.first;
    for (const char* p = range.first; p <= range.last; ++p) {
        const char c = *p;
        if (c == '(') {
            const char* close = ClosingParenthesis(range, p);
            if (close == nullptr) {
                // The position reported is the window's first "(", which need not be the unclosed
                // one: "(a)+(b" reports offset 0.
                const char* open = FirstOpenParenthesis(range);
                parser.RaiseError(23, Offset(range, open), Offset(range, open));
            }
            p = close;
        } else if (c == ')') {
            // Matched pairs are skipped whole above, so a ")" met here has no partner in the
            // window.
            parser.RaiseError(23, Offset(range, p), Offset(range, p));
        } else if (kinovo::IsOperatorChar(c)) {
            const OperatorToken token = parser.ClassifyOperator(range, p);
            // Equal precedence replaces the best, which makes the rightmost operator win, but only
            // a strictly looser one moves `chainFirst`. In a - b * c + d the "-" sets both, the
            // "*" is passed over and the "+" moves only `best`.
            if (token.type != 0 && token.precedence <= best.precedence) {
                if (token.precedence < best.precedence)
                    chainFirst = p;
                best = token;
            }
            p += token.length - 1;
        }
    }
    return best;
}

// The types left out, 2, 17 and 21, are the prefix operators of MakeOperatorFromText; its list of
// binary cases has to agree with this range.
bool IsBinaryOperator(int type) { return type >= 3 && type <= 20 && type != 17; }


} // namespace

// The order of the attempts matters. Operators are looked for first, so that sin(a)+cos(b) is
// split before anything is read as a call, and a window is taken as an operand only when it is
// neither.
std::unique_ptr<Parser> Parser::Parse(TextRange range)
{
    kinovo::NestingGuard guard;
    // Stripping moves the window's ends, so the original ones are kept for the error: "()" is
    // reported as offsets 0 to 1.
    const char* first = range.first;
    const char* last = range.last;
    StripParentheses(range);
    if (range.IsEmpty())
        RaiseError(20, Offset(range, first), Offset(range, last));
    const char* chainFirst = nullptr;
    const OperatorToken token = ScanForSplit(*this, range, chainFirst);
    if (IsBinaryOperator(token.type))
        return ReadChain(*this, range, token, chainFirst);
    // Binary operators have gone to ReadChain, so what remains is a prefix operator or a type that
    // MakeOperatorFromText rejects.
    if (token.type != 0)
        return MakeOperatorFromText(range, token);
    const int function = FindFunctionName(range);
    if (function != 0)
        return MakeFunctionFromText(range, function);
    return ParseOperand(range);
}

// A window of blanks ends up empty, with `first` one past `last`; the second loop then does not
// run.
void Parser::Trim(TextRange& range)
{
    while (range.first <= range.last && kinovo::IsBlankChar(*range.first))
        ++range.first;
    while (range.first <= range.last && kinovo::IsBlankChar(*range.last))
        --range.last;
}

void Parser::StripParentheses(TextRange& range)
{
    for (;;) {
        Trim(range);
        if (range.IsEmpty() || *range.first != '(')
            return;
        // The opening parenthesis must close at the very end: "(a)+(b)" begins and ends with
        // parentheses but keeps them. An unclosed one gives null and is also left, for the scan to
        // report.
        if (ClosingParenthesis(range, range.first) != range.last)
            return;
        ++range.first;
        --range.last;
    }
}

// An empty window counts as blank, which is what a prefix operator at the very start of its window
// has on its left.
bool Parser::IsBlank(const TextRange& range)
{
    for (const char* p = range.first; p <= range.last; ++p) {
        if (!kinovo::IsBlankChar(*p))
            return false;
    }
    return true;
}

int Parser::ClassifySign(const TextRange& range, const char* position)
{
    const int sign = kinovo::ClassifySignAt(range.first, range.last, position);
    if (sign == kinovo::kSignInvalid)
        RaiseError(22, Offset(range, position), Offset(range, position));
    return sign;
}

OperatorToken Parser::ClassifyOperator(const TextRange& range, const char* position)
{
    // Only "+" and "-" can be signs, so every other operator character is classified as if it were
    // binary.
    int sign = kinovo::kSignBinary;
    if (*position == '+' || *position == '-')
        sign = ClassifySign(range, position);
    const kinovo::OperatorShape shape = kinovo::ClassifyOperatorAt(position, range.last, sign);
    // A negative type means that the characters form no known operator. RaiseError throws, so the
    // precedence is never looked up for such a type.
    if (shape.type < 0)
        RaiseError(25, Offset(range, position), Offset(range, position));
    return OperatorToken{shape.type, position, shape.length, kinovo::OperatorPrecedence(shape.type)};
}


OperatorToken Parser::FindSplitOperator(const TextRange& range)
{
    const char* chainFirst = nullptr;
    return ScanForSplit(*this, range, chainFirst);
}

std::unique_ptr<Parser> Parser::MakeOperatorFromText(const TextRange& range, const OperatorToken& token)
{
    // When the operator is the window's first character, this window is empty, its end lying one
    // before its start.
    TextRange left{range.base, range.first, token.position - 1, range.owner};
    const TextRange right{range.base, token.position + token.length, range.last, range.owner};
    switch (token.type) {
    case 2:
    case 17:
    case 21:
        // A prefix operator may have nothing but blanks before it. The text found there is
        // stripped first, so that the error marks its content without blanks and enclosing
        // parentheses.
        if (!IsBlank(left)) {
            StripParentheses(left);
            RaiseError(22, Offset(range, left.first), Offset(range, left.last));
        }
        if (token.type == 2)
            return FunctionFromText<NegFunction>(right);
        if (token.type == 17)
            return FunctionFromText<NotFunction>(right);
        return FunctionFromText<BitwiseCompliment>(right);
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 13: case 14: case 15: case 16: case 18: case 19: case 20:
        // The start of the chain is not known here, so the scan begins at the window's start; the
        // operands come out the same.
        return ReadChain(*this, range, token, range.first);
    default:
        RaiseError(22, Offset(range, token.position), Offset(range, token.position + token.length));
    }
    return nullptr; // not reached: RaiseError throws
}

// Returns 0 when the window has no parentheses at all. Otherwise it must be one call that ends
// with the window, and any other arrangement raises an error before the name is looked up.
int Parser::FindFunctionName(const TextRange& range)
{
    const char* open = nullptr;
    const char* closing = nullptr;
    for (const char* p = range.first; p <= range.last; ++p) {
        if (*p == '(') {
            // A second group after a closed one cannot belong to the same call: "f(a)(b)" is
            // reported from the first ")" to the second "(".
            if (closing != nullptr)
                RaiseError(21, Offset(range, closing), Offset(range, p));
            if (open == nullptr)
                open = p;
            const char* close = ClosingParenthesis(range, p);
            if (close == nullptr)
                RaiseError(23, Offset(range, open), Offset(range, open));
            closing = close;
            p = close;
        } else if (*p == ')') {
            RaiseError(23, Offset(range, p), Offset(range, p));
        }
    }
    if (open == nullptr || closing != range.last) {
        // Text after the call, as in "f(a)b", is reported from the ")" to the end of the window.
        if (closing != nullptr)
            RaiseError(22, Offset(range, closing), Offset(range, range.last));
        return 0;
    }
    // No more than six characters are compared, so a longer name added to the function table could
    // not be matched.
    constexpr int kNameBuffer = 6;
    std::string name;
    for (const char* p = range.first; p <= range.last && static_cast<int>(name.size()) < kNameBuffer; ++p)
        name += kinovo::AsciiUpper(*p);
    // The name ends at the parenthesis or at a blank before it, so "sin (x)" is looked up as
    // "SIN".
    const std::size_t cut = name.find_first_of("( \t\n\v\f\r");
    if (cut != std::string::npos)
        name.resize(cut);
    // Starts at 1 because 0 is the answer for a window that is no call.
    for (int type = 1; type < kinovo::kFunctionTypeCount; ++type) {
        if (name == kinovo::FunctionName(type))
            return type;
    }
    return kinovo::kUnknownFunction;
}

std::unique_ptr<Parser> Parser::MakeFunctionFromText(const TextRange& range, int functionType)
{
    const char* open = range.first;
    while (open <= range.last && *open != '(')
        ++open;
    const TextRange argument{range.base, open, range.last, range.owner};
    // These numbers are the ones ApplyFunction switches on. 26 and 27 have no case, so a call
    // resolved to either ends in error 24.
    switch (functionType) {
    case 1: return FunctionFromText<LnFunction>(argument);
    case 2: return FunctionFromText<LogFunction>(argument);
    case 3: return FunctionFromText<ExpFunction>(argument);
    case 4: return FunctionFromText<AbsFunction>(argument);
    case 5: return FunctionFromText<SqrtFunction>(argument);
    case 6: return FunctionFromText<NegFunction>(argument);
    case 7: return FunctionFromText<RandomFunction>(argument);
    case 8: return FunctionFromText<SinFunction>(argument);
    case 9: return FunctionFromText<CosFunction>(argument);
    case 10: return FunctionFromText<TanFunction>(argument);
    case 11: return FunctionFromText<SecFunction>(argument);
    case 12: return FunctionFromText<CscFunction>(argument);
    case 13: return FunctionFromText<CotFunction>(argument);
    case 14: return FunctionFromText<ArcSinFunction>(argument);
    case 15: return FunctionFromText<ArcCosFunction>(argument);
    case 16: return FunctionFromText<ArcTanFunction>(argument);
    case 17: return FunctionFromText<ArcSecFunction>(argument);
    case 18: return FunctionFromText<ArcCscFunction>(argument);
    case 19: return FunctionFromText<ArcCotFunction>(argument);
    case 20: return FunctionFromText<HSinFunction>(argument);
    case 21: return FunctionFromText<HCosFunction>(argument);
    case 22: return FunctionFromText<HTanFunction>(argument);
    case 23: return FunctionFromText<HSecFunction>(argument);
    case 24: return FunctionFromText<HCscFunction>(argument);
    case 25: return FunctionFromText<HCotFunction>(argument);
    case 28: return FunctionFromText<CeilingFunction>(argument);
    case 29: return FunctionFromText<FloorFunction>(argument);
    default: RaiseError(24, Offset(range, open), Offset(range, range.first));
    }
    return nullptr; // not reached: RaiseError throws
}

std::unique_ptr<Parser> Parser::ParseOperand(const TextRange& range)
{
    for (const char* p = range.first; p <= range.last; ++p) {
        // The window arrives trimmed, so a blank here separates two words. The error covers the
        // whole run of blanks: "ab   cd" is reported at offsets 2 to 4.
        if (kinovo::IsBlankChar(*p)) {
            const char* runEnd = p;
            while (runEnd < range.last && kinovo::IsBlankChar(runEnd[1]))
                ++runEnd;
            RaiseError(21, Offset(range, p), Offset(range, runEnd));
        }
    }
    std::unique_ptr<Parser> node;
    // Numbers and named constants are tried first, so a variable cannot be called PI or E in any
    // mix of cases. Everything else becomes a variable that keeps its spelling.
    if (ParseNumber(range, node))
        return node;
    if (ParseNamedConstant(range, node))
        return node;
    std::string name;
    try {
        name.assign(range.first, static_cast<std::size_t>(range.last - range.first + 1));
    } catch (const std::bad_alloc&) {
        kinovo::RaiseOutOfMemory();
    }
    return kinovo::NewNode<Variable>(std::move(name), range.owner);
}

// `node` is set only when the result is true, which lets ParseOperand pass the same empty pointer
// on to the next attempt.
bool Parser::ParseNumber(const TextRange& range, std::unique_ptr<Parser>& node)
{
    if (range.IsEmpty())
        return false;
    const std::string_view text(range.first, static_cast<std::size_t>(range.last - range.first + 1));
    if (!IsDecimalNumber(text))
        return false;
    node = kinovo::NewNode<Constant>(ConvertDecimal(text));
    return true;
}

bool Parser::ParseNamedConstant(const TextRange& range, std::unique_ptr<Parser>& node)
{
    const long length = range.last - range.first + 1;
    // The names tested below have at most two characters, so this only turns longer text away
    // before it is copied.
    if (length < 1 || length > 3)
        return false;
    std::string name;
    for (const char* p = range.first; p <= range.last; ++p)
        name += kinovo::AsciiUpper(*p);
    if (name == "PI") {
        node = kinovo::NewNode<Constant>(kinovo::kNamedPi);
        return true;
    }
    if (name == "E") {
        node = kinovo::NewNode<Constant>(kinovo::NamedE());
        return true;
    }
    return false;
}
