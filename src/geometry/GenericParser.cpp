/*
 * Hands out characters from a refillable window and cuts them into words, expressions or typed
 * tokens. Reading goes through NextChar, which refills the window and counts lines; PutBack undoes
 * one such step, so a scanner may read one character too far and return it. SkipBlanks and
 * PeekChar build on that pair, and the Read methods use them to reach the start of their text. The
 * Scan helpers write at `out` and return a count of at most `capacity`; they add a terminating
 * zero only where room is left, so callers compare the count with the capacity.
 */
#include "geometry/GenericParser.h"

#include "geometry/CharClass.h"

#include <utility>

using namespace kinovo;

namespace {

// The last byte of a full window; asking for the character after it refills.
constexpr int kLastPosition = GenericParser::kWindowSize - 2;
// A refill keeps positions 0 and 1 free so that characters from before it can be put back.
constexpr int kRefillStart = 2;

bool IsPrefixOperator(int c) { return c == '!' || c == '+' || c == '-' || c == '~'; }

// Judges the first character only: `!` and `=` are here because they can begin `!=` and `==`.
bool IsInfixOperator(int c)
{
    switch (c) {
    case '!': case '%': case '&': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '^': case '|':
        return true;
    default:
        return false;
    }
}

bool IsOperatorStart(int c) { return IsInfixOperator(c) || c == '~'; }

bool IsTokenPunctuation(int c)
{
    switch (c) {
    case '(': case ')': case ',': case ';': case '[': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

bool IsWordPunctuation(int c)
{
    return c == '_' || c == '.' || c == '-' || c == ':' || c == '\\' || c == '"';
}

// Bytes above 127 and control characters that are not blanks do not end a word. With the word
// punctuation, `C:\parts\arm-1.x` is one word, while a comma, bracket or slash ends it.
bool EndsWord(int c)
{
    if (IsBlank(c))
        return true;
    return IsPrintable(c) && !IsLetter(c) && !IsDigit(c) && !IsWordPunctuation(c);
}

bool IsIdentifierTail(int c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.'; }

// Plain char may be signed; going through unsigned char keeps bytes 128 to 255 positive, so that
// none is mistaken for the -1 of the end.
int CharCode(char c) { return static_cast<unsigned char>(c); }

} // namespace

GenericParser::GenericParser(std::istream& stream, std::string fileName)
    : GenericParser(std::move(fileName))
{
    this->stream = &stream;
    stream.read(window.get(), kWindowSize - 1);
    // A count below kWindowSize - 1 marks the end of the stream: NextChar asks for a refill only
    // when the window was filled completely.
    validEnd = static_cast<int>(stream.gcount());
    window[validEnd] = 0;
}

GenericParser::GenericParser(std::string fileName)
    : stream(nullptr),
      fileName(std::move(fileName)),
      window(new char[kWindowSize]),
      cursor(-1),
      validEnd(0),
      line(1)
{
    window[0] = 0;
}

GenericParser::~GenericParser() = default;

// Replaces the window's text by the next block, at most 65533 bytes from position 2 on. When
// nothing more comes, cursor and text stay as they were, so characters already handed out can
// still be put back.
bool GenericParser::Refill()
{
    if (stream == nullptr)
        return false;
    stream->read(window.get() + kRefillStart, kWindowSize - 1 - kRefillStart);
    const int count = static_cast<int>(stream->gcount());
    if (count <= 0)
        return false;
    validEnd = kRefillStart + count;
    window[validEnd] = 0;
    cursor = kRefillStart - 1;
    return true;
}

int GenericParser::NextChar()
{
    if (cursor == kLastPosition && validEnd == kWindowSize - 1 && !Refill())
        return -1;
    // Reads ahead before moving the cursor: at the end the cursor stays, and asking again gives -1
    // again.
    const int c = CharCode(window[cursor + 1]);
    if (c == 0)
        return -1;
    ++cursor;
    if (c == '\n')
        ++line;
    return c;
}

void GenericParser::PutBack(int c)
{
    if (c <= 0 || cursor < 0)
        return;
    // The character is stored again, not just stepped over, because after a refill positions 1 and
    // 0 do not hold the text that came before. With the first new character at cursor 2, three
    // calls fill 2, 1 and 0 and leave the cursor at -1.
    window[cursor] = static_cast<char>(c);
    --cursor;
    if (c == '\n')
        --line;
}

// Runs a small state machine over blanks and comments. A block comment that is never closed
// extends to the end of the input and gives false.
bool GenericParser::SkipBlanks()
{
    enum class State { Text, AfterSlash, LineComment, BlockComment, BlockStar };
    State state = State::Text;
    for (;;) {
        const int c = NextChar();
        if (c < 0)
            return false;
        switch (state) {
        case State::Text:
            if (c == '/') {
                state = State::AfterSlash;
            } else if (!IsBlank(c)) {
                PutBack(c);
                return true;
            }
            break;
        case State::AfterSlash:
            if (c == '/') {
                state = State::LineComment;
            } else if (c == '*') {
                state = State::BlockComment;
            } else {
                // The last character read goes back first, so that the slash is handed out before
                // it. This is how a division sign survives the search for comments.
                PutBack(c);
                PutBack('/');
                return true;
            }
            break;
        case State::LineComment:
            if (c == '\n')
                state = State::Text;
            break;
        case State::BlockComment:
            if (c == '*')
                state = State::BlockStar;
            break;
        case State::BlockStar:
            if (c == '/')
                state = State::Text;
            else if (c != '*')
                state = State::BlockComment;
            break;
        }
    }
}

// Works on raw characters: a wanted character inside a comment or a quoted name also ends the
// search.
bool GenericParser::SkipTo(int wanted)
{
    for (;;) {
        const int c = NextChar();
        if (c < 0)
            return false;
        if (c == wanted)
            return true;
    }
}

int GenericParser::PeekChar()
{
    if (!SkipBlanks())
        return -1;
    const int c = NextChar();
    PutBack(c);
    return c;
}

int GenericParser::ReadWord(char* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    int n = 0;
    if (capacity >= 2 && SkipBlanks()) {
        for (int c = NextChar(); c >= 0; c = NextChar()) {
            // A character that ends words is a word of its own when it comes first; otherwise it
            // is left for the next call. `arm{` gives `arm`, then `{`.
            if (EndsWord(c)) {
                if (n == 0)
                    buffer[n++] = static_cast<char>(c);
                else
                    PutBack(c);
                break;
            }
            buffer[n++] = static_cast<char>(c);
            if (n == capacity - 1)
                break; // cut: the rest of the word stays unread
        }
    }
    buffer[n] = 0;
    return n;
}

int GenericParser::ReadExpression(char* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    SkipBlanks();
    int n = ScanExpression(buffer, capacity);
    // When no expression starts here, one character is taken all the same, so a caller that reads
    // in a loop moves on, for example past a `{`.
    if (n == 0 && SkipBlanks())
        buffer[n++] = static_cast<char>(NextChar());
    if (n < capacity)
        buffer[n] = 0;
    return n;
}

// An expression is: prefix operators, an operand, and optionally an infix operator
// followed by another expression. An operand is a number, an identifier (followed by a
// bracketed operand for a call) or a bracketed expression whose closing bracket may be
// missing. Brackets are tracked by a counter instead of recursion, so deeply nested
// text cannot exhaust the stack.
int GenericParser::ScanExpression(char* out, int capacity)
{
    // For `(a+b)*2`, the bracket raises the counter to 1, and `a`, `+`, `b` alternate between the
    // first two states. The `)` is no infix operator, so End lowers the counter to 0, stores it
    // and returns to AfterOperand, where `*2` continues the expression.
    enum class State { Expression, AfterOperand, End };
    State state = State::Expression;
    int n = 0;
    int openBrackets = 0;
    while (n < capacity) {
        switch (state) {
        case State::Expression: {
            const int c = PeekChar();
            if (IsPrefixOperator(c)) {
                n += ScanOperator(out + n, capacity - n);
            } else if (c == '(') {
                out[n++] = static_cast<char>(NextChar());
                ++openBrackets;
            } else if (IsDigit(c) || c == '.') {
                n += ScanNumber(out + n, capacity - n);
                state = State::AfterOperand;
            } else if (IsLetter(c)) {
                n += ScanIdentifier(out + n, capacity - n);
                // PeekChar drops blanks before the bracket, so `sin (x)` is stored as `sin(x)`.
                if (n < capacity && PeekChar() == '(') {
                    out[n++] = static_cast<char>(NextChar());
                    ++openBrackets;
                } else {
                    state = State::AfterOperand;
                }
            } else {
                state = State::End;
            }
            break;
        }
        case State::AfterOperand:
            // Blanks do not separate operands from a sign: `1 -2` is the single expression `1-2`,
            // whereas `1 2` ends after the 1.
            if (IsInfixOperator(PeekChar())) {
                n += ScanOperator(out + n, capacity - n);
                state = State::Expression;
            } else {
                state = State::End;
            }
            break;
        case State::End: {
            if (openBrackets == 0) {
                out[n] = 0;
                return n;
            }
            --openBrackets;
            SkipBlanks();
            const int c = NextChar();
            if (c == ')')
                out[n++] = ')';
            else
                PutBack(c);
            // A closed bracket counts as an operand, so an infix operator may follow. If the `)`
            // was missing, the character found instead stays unread and the level is closed
            // without storing anything.
            state = State::AfterOperand;
            break;
        }
        }
    }
    return n;
}

int GenericParser::ScanIdentifier(char* out, int capacity)
{
    if (capacity <= 0)
        return 0;
    int c = NextChar();
    if (!IsLetter(c)) {
        PutBack(c);
        return 0;
    }
    int n = 0;
    out[n++] = static_cast<char>(c);
    while (n < capacity) {
        c = NextChar();
        if (!IsIdentifierTail(c)) {
            PutBack(c);
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    if (n < capacity)
        out[n] = 0;
    return n;
}

// Reads no sign and skips no blanks; the caller must already stand on the first digit or dot.
int GenericParser::ScanNumber(char* out, int capacity)
{
    int n = ScanMantissa(out, capacity);
    if (n > 0 && n < capacity)
        n += ScanExponent(out + n, capacity - n);
    return n;
}

int GenericParser::ScanMantissa(char* out, int capacity)
{
    int n = ScanDigits(out, capacity);
    if (n >= capacity)
        return n;
    const int c = NextChar();
    if (c != '.') {
        PutBack(c);
        return n;
    }
    out[n++] = '.';
    const int fraction = n < capacity ? ScanDigits(out + n, capacity - n) : 0;
    // Here n is 1 only if no digit came before the dot. `5.` has n = 2 and is kept, and `.5` has a
    // fraction of 1.
    if (n == 1 && fraction == 0) {
        // a '.' with no digit before or after it is no number
        PutBack('.');
        out[0] = 0;
        return 0;
    }
    return n + fraction;
}

int GenericParser::ScanExponent(char* out, int capacity)
{
    if (capacity <= 0)
        return 0;
    const int c = NextChar();
    if (c != 'e' && c != 'E') {
        PutBack(c);
        return 0;
    }
    int n = 0;
    out[n++] = static_cast<char>(c);
    if (n < capacity) {
        const int sign = NextChar();
        if (sign == '+' || sign == '-')
            out[n++] = static_cast<char>(sign);
        else
            PutBack(sign);
    }
    const int digits = n < capacity ? ScanDigits(out + n, capacity - n) : 0;
    if (digits == 0) {
        // no exponent after all: `2e` is the number 2 followed by the identifier e
        while (n > 0)
            PutBack(CharCode(out[--n]));
        // `out` points just behind the mantissa, so this zero ends the mantissa's text again.
        out[0] = 0;
        return 0;
    }
    return n + digits;
}

int GenericParser::ScanDigits(char* out, int capacity)
{
    int n = 0;
    while (n < capacity) {
        const int c = NextChar();
        if (!IsDigit(c)) {
            PutBack(c);
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    if (n < capacity)
        out[n] = 0;
    return n;
}

int GenericParser::ScanOperator(char* out, int capacity)
{
    if (capacity <= 0)
        return 0;
    const int c = NextChar();
    // Takes a second character only if it forms a pair with the first, and gives the operator's
    // length. In `a<-1` the minus goes back and `<` stands alone.
    auto secondIf = [&](auto accepts) {
        if (capacity < 2)
            return 1;
        const int d = NextChar();
        if (!accepts(d)) {
            PutBack(d);
            return 1;
        }
        out[1] = static_cast<char>(d);
        return 2;
    };
    int n = 0;
    switch (c) {
    case '!':
        out[0] = '!';
        n = secondIf([](int d) { return d == '&' || d == '='; });
        break;
    case '%': case '*': case '+': case '-': case '/': case '^': case '~':
        out[0] = static_cast<char>(c);
        n = 1;
        break;
    case '&': case '|':
        out[0] = static_cast<char>(c);
        n = secondIf([c](int d) { return d == c; });
        break;
    case '<': case '=': case '>':
        out[0] = static_cast<char>(c);
        n = secondIf([](int d) { return d == '='; });
        break;
    default:
        PutBack(c);
        return 0;
    }
    if (n < capacity)
        out[n] = 0;
    return n;
}

int GenericParser::ReadToken(char* buffer, int capacity, int& kind)
{
    kind = TokenUnknown;
    if (capacity <= 0)
        return 0;
    int n = 0;
    const int c = PeekChar();
    if (c < 0) {
        kind = TokenEnd;
    } else if (IsDigit(c) || c == '.') {
        n = ScanNumber(buffer, capacity);
        kind = n > 0 ? TokenNumber : TokenUnknown;
    } else if (IsLetter(c)) {
        n = ScanIdentifier(buffer, capacity);
        kind = TokenIdentifier;
    } else if (IsOperatorStart(c)) {
        n = ScanOperator(buffer, capacity);
        // `<=` gives 60 * 256 + 61 = 15421. Pairs lie far above 255, so they cannot collide with
        // one-character kinds.
        kind = n == 2 ? CharCode(buffer[0]) * 256 + CharCode(buffer[1]) : CharCode(buffer[0]);
    } else {
        buffer[n++] = static_cast<char>(NextChar());
        kind = IsTokenPunctuation(c) ? c : TokenUnknown;
    }
    // A full buffer has no room for the zero, and the token may have been cut, so its kind is
    // withdrawn.
    if (n >= capacity) {
        kind = TokenUnknown;
        return n;
    }
    buffer[n] = 0;
    return n;
}

std::string GenericParser::MessagePrefix(int code) const { return MessagePrefix(code, line); }

// PeekChar consumes line ends along with other blanks, so the current line may already lie beyond
// the construct a message is about; take Line() beforehand and pass it here.
std::string GenericParser::MessagePrefix(int code, int atLine) const
{
    return fileName + "(" + std::to_string(atLine) + ") : error " + std::to_string(code) + ": ";
}
