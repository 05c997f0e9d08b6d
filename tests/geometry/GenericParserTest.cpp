/*
 * Checks how GenericParser cuts a text into words, expressions and typed tokens, skips comments,
 * counts lines and refills its window. A test wraps a string in a Reader, which owns the stream
 * and hands its own buffer to the read functions. Position and line number live in the reader, so
 * a read goes on where the last one stopped and the order of the expectations is part of the test.
 * The window tests put a chosen byte on the last place of the first window, index kWindowSize - 2,
 * so that a refill falls in mid-read.
 */
#include "geometry/GenericParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Opens the reader's operations to the tests; owns the text stream it reads.
class Reader : public GenericParser {
public:
    // The base is built before the members, so *text is read while the parameter still owns the
    // stream; only then does the pointer move into the member.
    explicit Reader(std::unique_ptr<std::istringstream> text, std::string name = "test.txt")
        : GenericParser(*text, std::move(name)), text(std::move(text))
    {
    }
    static Reader Of(const std::string& s, std::string name = "test.txt")
    {
        return Reader(std::make_unique<std::istringstream>(s), std::move(name));
    }

    using GenericParser::MessagePrefix;
    using GenericParser::NextChar;
    using GenericParser::PeekChar;
    using GenericParser::PutBack;
    using GenericParser::ReadExpression;
    using GenericParser::ReadToken;
    using GenericParser::ReadWord;
    using GenericParser::SkipBlanks;
    using GenericParser::SkipTo;

    std::string Word()
    {
        // An empty result means that the input has run out; AllWords relies on this to stop.
        const int n = ReadWord(buffer.data());
        return std::string(buffer.data(), n);
    }
    std::vector<std::string> AllWords()
    {
        std::vector<std::string> words;
        for (std::string w = Word(); !w.empty(); w = Word())
            words.push_back(w);
        return words;
    }
    std::string Expression()
    {
        // ReadExpression writes no terminator once the capacity is used up, so the string has to
        // be built from the returned length.
        const int n = ReadExpression(buffer.data(), kWindowSize);
        return std::string(buffer.data(), n);
    }
    std::pair<std::string, int> Token()
    {
        char buffer[1024];
        int kind = -1;
        // The capacity is one short of the array. A token of 1023 characters or more would come
        // back cut and as TokenUnknown, so test texts must stay shorter.
        const int n = ReadToken(buffer, 1023, kind);
        return {std::string(buffer, n), kind};
    }

private:
    // The base holds a reference to the stream object itself, which stays where it is
    // when the owning pointer moves into this member.
    std::unique_ptr<std::istringstream> text;
    std::vector<char> buffer = std::vector<char>(kWindowSize);
};

using Words = std::vector<std::string>;

struct WordCase {
    const char* text;
    Words words;
};

TEST(GenericParserReadWord, CutsTextIntoWordsAndPunctuation)
{
    const WordCase cases[] = {
        {"a/b", {"a", "/", "b"}},
        {"a//b\nc", {"a", "c"}},
        {"x /* y */ z", {"x", "z"}},
        {"x/**/y", {"x", "y"}},
        {"x /* ** / */ y", {"x", "y"}},
        {"x /* never closed\n y z", {"x"}},
        {"x // /* not a block\ny", {"x", "y"}},
        {"point{", {"point", "{"}},
        {"\"my name\"", {"\"my", "name\""}},
        {"{1,2,3}", {"{", "1", ",", "2", ",", "3", "}"}},
        {"models\\arm.x base.arm -1.5e-3 a:b_c", {"models\\arm.x", "base.arm", "-1.5e-3", "a:b_c"}},
        {"\t\r\n\v\f  word\n", {"word"}},
        {"caf\xc3\xa9 x", {"caf\xc3\xa9", "x"}},  // bytes above 127 are word characters
        {"a\x01" "b", {"a\x01" "b"}},           // so are control characters
        {"(x)", {"(", "x", ")"}},
        {"/x", {"/", "x"}},
        {"", {}},
        {"  // only a comment", {}},
    };
    for (const WordCase& c : cases) {
        Reader reader = Reader::Of(c.text);
        EXPECT_EQ(reader.AllWords(), c.words) << "text: " << c.text;
    }
}

TEST(GenericParserReadWord, LongWordIsCutAtCapacityAndNothingWrittenBeyond)
{
    Reader reader = Reader::Of(std::string(25, 'a') + " b");
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // The capacity counts the terminator: 10 leaves room for 9 letters, so 25 letters come out as
    // 9, 9 and 7. Index 9 holds the terminator and index 10 must stay untouched.
    EXPECT_EQ(reader.ReadWord(buffer, 10), 9);
    EXPECT_EQ(std::string(buffer), std::string(9, 'a'));
    EXPECT_EQ(buffer[10], '#');
    // the rest of the word is read next, nothing is lost
    EXPECT_EQ(reader.ReadWord(buffer, 10), 9);
    EXPECT_EQ(reader.ReadWord(buffer, 10), 7);
    EXPECT_EQ(std::string(buffer), std::string(7, 'a'));
    EXPECT_EQ(reader.ReadWord(buffer, 10), 1);
    EXPECT_EQ(std::string(buffer), "b");
}

TEST(GenericParserReadWord, WordLongerThanTheFullTokenBufferStaysInside)
{
    // The text has to be longer than kWindowSize - 1, the most that one read can return; otherwise
    // no remainder is left for the second read and the test fails. The 64 extra bytes of the
    // buffer show a write past the capacity.
    const std::string text(70000, 'w');
    Reader reader = Reader::Of(text + " end");
    std::vector<char> buffer(GenericParser::kWindowSize + 64, '#');
    EXPECT_EQ(reader.ReadWord(buffer.data(), GenericParser::kWindowSize), GenericParser::kWindowSize - 1);
    EXPECT_EQ(buffer[GenericParser::kWindowSize - 1], '\0');
    for (size_t i = GenericParser::kWindowSize; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << i;
    EXPECT_EQ(reader.Word(), std::string(70000 - (GenericParser::kWindowSize - 1), 'w'));
    EXPECT_EQ(reader.Word(), "end");
}

// Builds a text whose byte at position `at` of the first window begins `tail`.
std::string Straddling(size_t at, const std::string& tail)
{
    std::string text(at, ' ');
    return text + tail;
}

TEST(GenericParserWindow, LongTextIsReadToItsEndWithWordsAcrossRefills)
{
    std::string text;
    std::vector<std::string> expected;
    // The growing numbers vary the word lengths, so the window breaks do not keep falling on the
    // same place in a word.
    for (int i = 0; text.size() < 300000; ++i) {
        expected.push_back("word" + std::to_string(i));
        text += expected.back() + (i % 7 == 0 ? "\n" : " ");
    }
    Reader reader = Reader::Of(text);
    EXPECT_EQ(reader.AllWords(), expected);
    EXPECT_EQ(reader.NextChar(), -1);
}

TEST(GenericParserWindow, PutBackOfAnExponentSurvivesTheRefill)
{
    // "1e+x" with the break of the first window after every one of its characters:
    // the exponent part is read across the refill and put back again.
    const int last = GenericParser::kWindowSize - 2;
    // The reader has to go past "e+" to see that no digit follows, then give those characters
    // back, so "1" is the whole number. With start = last - 3 the x is the last byte of the
    // window; with start = last it is the 1, and the rest comes from the refill.
    for (int start = last - 3; start <= last; ++start) {
        Reader reader = Reader::Of(Straddling(start, "1e+x rest"));
        EXPECT_EQ(reader.Token(), std::make_pair(std::string("1"), int(TokenNumber))) << start;
        EXPECT_EQ(reader.Token(), std::make_pair(std::string("e"), int(TokenIdentifier))) << start;
        EXPECT_EQ(reader.Token(), std::make_pair(std::string("+"), int('+'))) << start;
        EXPECT_EQ(reader.Token(), std::make_pair(std::string("x"), int(TokenIdentifier))) << start;
        EXPECT_EQ(reader.Token(), std::make_pair(std::string("rest"), int(TokenIdentifier))) << start;
    }
}

TEST(GenericParserWindow, NumberAndExpressionAcrossTheRefillComeOutWhole)
{
    const int last = GenericParser::kWindowSize - 2;
    // The number has seven characters, so these seven starts put the break once after each of
    // them, from the 3 (last - 6) back to the 1 (last). In the expression the same starts move the
    // break from the first letter into the comment.
    for (int start = last - 6; start <= last; ++start) {
        Reader numbers = Reader::Of(Straddling(start, "12.5e-3;"));
        EXPECT_EQ(numbers.Token(), std::make_pair(std::string("12.5e-3"), int(TokenNumber))) << start;
        EXPECT_EQ(numbers.Token(), std::make_pair(std::string(";"), int(';'))) << start;

        Reader expressions = Reader::Of(Straddling(start, "a / /*c*/ b }"));
        EXPECT_EQ(expressions.Expression(), "a/b") << start;
        EXPECT_EQ(expressions.Word(), "}") << start;
    }
}

TEST(GenericParserWindow, ThreeCharactersPutBackAcrossARefillComeBackInOrder)
{
    const int last = GenericParser::kWindowSize - 2;
    Reader reader = Reader::Of(Straddling(last - 1, "abcd"));
    ASSERT_TRUE(reader.SkipBlanks());
    const int a = reader.NextChar();
    const int b = reader.NextChar();  // last byte of the first window
    const int c = reader.NextChar();  // first byte after the refill
    // Characters go back in the reverse order of reading, last one first, as on a stack. The
    // reader must have room for all three although the refill has replaced the window they came
    // from.
    reader.PutBack(c);
    reader.PutBack(b);
    reader.PutBack(a);
    EXPECT_EQ(reader.Word(), "abcd");
}

TEST(GenericParserWindow, NewlinePutBackAcrossTheRefillKeepsTheLineCount)
{
    // a slash on the last byte of the first window, the newline after it read from the
    // refilled window and put back again with the slash
    const int last = GenericParser::kWindowSize - 2;
    // To tell a lone slash from a comment the reader must look at the newline behind it, which
    // counts a line. Putting it back has to take that count away, or Line() would give 2 right
    // after the slash.
    for (int start = last - 1; start <= last; ++start) {
        Reader reader = Reader::Of(std::string(static_cast<size_t>(start), ' ') + "/\nx\ny");
        EXPECT_EQ(reader.Word(), "/") << start;
        EXPECT_EQ(reader.Line(), 1) << start;
        EXPECT_EQ(reader.Word(), "x") << start;
        EXPECT_EQ(reader.Line(), 2) << start;
        EXPECT_EQ(reader.Word(), "y") << start;
        EXPECT_EQ(reader.Line(), 3) << start;
    }
}

TEST(GenericParserWindow, ZeroByteEndsTheInputForGood)
{
    // The explicit length 5 is needed: built from the literal alone, the string would end at the
    // zero byte and "cd" would never reach the reader.
    Reader reader = Reader::Of(std::string("ab\0cd", 5));
    EXPECT_EQ(reader.Word(), "ab");
    EXPECT_EQ(reader.NextChar(), -1);
    EXPECT_EQ(reader.NextChar(), -1);
    EXPECT_EQ(reader.Word(), "");
}

TEST(GenericParserWindow, EndOfInputStaysTheEnd)
{
    // exactly one full window: the end is found by a refill that reads nothing
    Reader reader = Reader::Of(std::string(GenericParser::kWindowSize - 2, ' ') + "z");
    EXPECT_EQ(reader.Word(), "z");
    EXPECT_EQ(reader.NextChar(), -1);
    EXPECT_EQ(reader.NextChar(), -1);
    EXPECT_FALSE(reader.SkipBlanks());
    EXPECT_EQ(reader.PeekChar(), -1);
}

TEST(GenericParserLines, CountsLinesAndPutBackNewlineUndoesTheCount)
{
    Reader reader = Reader::Of("a\n/* two\nlines */ b // c\n\nd\n");
    EXPECT_EQ(reader.Word(), "a");
    EXPECT_EQ(reader.Line(), 1);
    EXPECT_EQ(reader.Word(), "b");
    EXPECT_EQ(reader.Line(), 3);
    EXPECT_EQ(reader.Word(), "d");
    EXPECT_EQ(reader.Line(), 5);
    EXPECT_EQ(reader.NextChar(), '\n');
    EXPECT_EQ(reader.Line(), 6);
    reader.PutBack('\n');
    EXPECT_EQ(reader.Line(), 5);
}

TEST(GenericParserLines, CountsLinesAcrossRefills)
{
    std::string text;
    for (int i = 1; i < 20000; ++i)
        text += "line" + std::to_string(i) + "\n";
    text += "last";
    Reader reader = Reader::Of(text);
    std::string word;
    for (std::string w = reader.Word(); !w.empty(); w = reader.Word())
        word = w;
    EXPECT_EQ(word, "last");
    EXPECT_EQ(reader.Line(), 20000);
}

TEST(GenericParserMessagePrefix, NamesFileAndLineOfTheLastCharacterRead)
{
    Reader reader = Reader::Of(std::string(11, '\n') + "token", "robot.geo");
    EXPECT_EQ(reader.MessagePrefix(100), "robot.geo(1) : error 100: ");
    reader.Word();
    EXPECT_EQ(reader.MessagePrefix(101), "robot.geo(12) : error 101: ");
}

TEST(GenericParserSkip, SkipToAndPeek)
{
    Reader reader = Reader::Of("abc;def  /* c */ x");
    // SkipTo consumes the character it finds, so the next word is "def" and not ";". If the
    // character is missing, as below, the input is read to its end.
    EXPECT_TRUE(reader.SkipTo(';'));
    EXPECT_EQ(reader.Word(), "def");
    // PeekChar passes over blanks and comments but leaves the character it reports, so a second
    // call gives the same one.
    EXPECT_EQ(reader.PeekChar(), 'x');
    EXPECT_EQ(reader.PeekChar(), 'x');
    EXPECT_EQ(reader.Word(), "x");
    EXPECT_EQ(reader.PeekChar(), -1);

    Reader missing = Reader::Of("abc");
    EXPECT_FALSE(missing.SkipTo('#'));
    EXPECT_EQ(missing.NextChar(), -1);
}

TEST(GenericParserSkip, SlashBeforeTheEndIsLost)
{
    Reader reader = Reader::Of("a /");
    EXPECT_EQ(reader.Word(), "a");
    EXPECT_FALSE(reader.SkipBlanks());
}

struct ExpressionCase {
    const char* text;
    const char* expression;
    const char* rest;  // the next word after the expression
};

TEST(GenericParserReadExpression, ReadsOneExpressionWithoutBlanks)
{
    // An expression ends where the next character cannot continue it: "3 4" has no operator
    // between its operands and stops after 3, and "1.5.2" stops at the second point. An exponent
    // without digits is given back, so "2e" yields "2" and leaves "e". Open brackets need not be
    // closed: "(a + b ]" ends before the wrong bracket. A character that starts no operand, such
    // as "}", is returned alone.
    const ExpressionCase cases[] = {
        {"-x + 2*(y - 1) }", "-x+2*(y-1)", "}"},
        {"}", "}", ""},
        {"3 4", "3", "4"},
        {"2 * sin (q1)", "2*sin(q1)", ""},
        {"2e", "2", "e"},
        {"2e+", "2", "e"},
        {"1.e5,", "1.e5", ","},
        {"1.5e-3 x", "1.5e-3", "x"},
        {"(a + b", "(a+b", ""},
        {"(a + b ]", "(a+b", "]"},
        {"a<=b && !c", "a<=b&&!c", ""},
        {"a != b || ~c", "a!=b||~c", ""},
        {"--x", "--x", ""},
        {"! ! x", "!!x", ""},
        {"a ^ b % c", "a^b%c", ""},
        {"f(g(h(1)))", "f(g(h(1)))", ""},
        {". x", ".", "x"},
        {"base.arm.phi*2", "base.arm.phi*2", ""},
        {"1.5.2", "1.5", ".2"},
        {"2a", "2", "a"},
        {"x /* c */ + // d\n y", "x+y", ""},
        {"", "", ""},
        {"\xe9", "\xe9", ""},
        {"_", "_", ""},
    };
    for (const ExpressionCase& c : cases) {
        Reader reader = Reader::Of(c.text);
        EXPECT_EQ(reader.Expression(), c.expression) << "text: " << c.text;
        // Reading on with Word shows where the expression stopped, that is, that nothing after it
        // was consumed or lost.
        EXPECT_EQ(reader.Word(), c.rest) << "text: " << c.text;
    }
}

TEST(GenericParserReadExpression, DeepBracketsNeedNoDeepRecursion)
{
    // The text has 2 * 30000 + 1 = 60001 characters, and kWindowSize must be at least that for
    // Expression to return it uncut.
    const int depth = 30000;
    const std::string text = std::string(depth, '(') + "x" + std::string(depth, ')');
    Reader reader = Reader::Of(text);
    EXPECT_EQ(reader.Expression(), text);
}

TEST(GenericParserReadExpression, StopsAtCapacityWithoutTerminator)
{
    Reader reader = Reader::Of("abc+def");
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // Unlike ReadWord, ReadExpression uses the full capacity for text: 5 gives five characters and
    // no terminator, so the result is valid only together with the returned length.
    EXPECT_EQ(reader.ReadExpression(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "abc+d");
    EXPECT_EQ(buffer[5], '#');
}

struct TokenCase {
    const char* text;
    std::vector<std::pair<std::string, int>> tokens;  // up to and including the end
};

TEST(GenericParserReadToken, GivesTypedTokens)
{
    const int end = TokenEnd;
    // Kind 1 is a name, 2 a number and 0 an unknown character; single operators have their
    // character code, and pairs have first * 256 + second, so "==" is 61 * 256 + 61 = 15677. A
    // minus is a token of its own here, while ReadWord keeps it in "-1.5e-3". The literal "\xe9"
    // "a" is split because a following a would be taken as another hex digit.
    const TokenCase cases[] = {
        {"x=-1.5e-3;", {{"x", 1}, {"=", 61}, {"-", 45}, {"1.5e-3", 2}, {";", 59}, {"", end}}},
        {"1.e5", {{"1.e5", 2}, {"", end}}},
        {".5 5.", {{".5", 2}, {"5.", 2}, {"", end}}},
        {"a==b", {{"a", 1}, {"==", 61 * 256 + 61}, {"b", 1}, {"", end}}},
        {"!= && || <= >= !& ! & | < > ~ % ^ / *",
         {{"!=", '!' * 256 + '='}, {"&&", '&' * 256 + '&'}, {"||", '|' * 256 + '|'},
          {"<=", '<' * 256 + '='}, {">=", '>' * 256 + '='}, {"!&", '!' * 256 + '&'},
          {"!", '!'}, {"&", '&'}, {"|", '|'}, {"<", '<'}, {">", '>'}, {"~", '~'},
          {"%", '%'}, {"^", '^'}, {"/", '/'}, {"*", '*'}, {"", end}}},
        {"( ) , ; [ ] { }",
         {{"(", '('}, {")", ')'}, {",", ','}, {";", ';'}, {"[", '['}, {"]", ']'},
          {"{", '{'}, {"}", '}'}, {"", end}}},
        {"_ # $ : \"", {{"_", 0}, {"#", 0}, {"$", 0}, {":", 0}, {"\"", 0}, {"", end}}},
        {"\xe9" "a", {{"\xe9", 0}, {"a", 1}, {"", end}}},
        {"q_1.x2 // c\n/* d */ y", {{"q_1.x2", 1}, {"y", 1}, {"", end}}},
        {"2e x", {{"2", 2}, {"e", 1}, {"x", 1}, {"", end}}},
        {"", {{"", end}, {"", end}}},
    };
    for (const TokenCase& c : cases) {
        Reader reader = Reader::Of(c.text);
        for (const auto& expected : c.tokens)
            EXPECT_EQ(reader.Token(), expected) << "text: " << c.text;
    }
}

TEST(GenericParserReadToken, DotBeforeALetterIsAnEmptyUnknownToken)
{
    Reader reader = Reader::Of(".a");
    EXPECT_EQ(reader.Token(), std::make_pair(std::string(""), int(TokenUnknown)));
    EXPECT_EQ(reader.PeekChar(), '.');
}

TEST(GenericParserReadToken, TokenFillingTheCapacityIsUnknownWithoutTerminator)
{
    struct Case {
        const char* text;
        int capacity;
        int length;
    } const cases[] = {{"abcdef", 3, 3}, {"123456", 4, 4}, {"==", 2, 2}, {"(", 1, 1}};
    // A token keeps its kind only if it is shorter than the capacity: "(" with capacity 1 is
    // stored in full and still reported as unknown. The buffer has 8 places, so the one just
    // behind the largest capacity, 4, can be checked.
    for (const Case& c : cases) {
        Reader reader = Reader::Of(c.text);
        char buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        int kind = -1;
        EXPECT_EQ(reader.ReadToken(buffer, c.capacity, kind), c.length) << c.text;
        EXPECT_EQ(kind, TokenUnknown) << c.text;
        EXPECT_EQ(buffer[c.capacity], '#') << c.text;
    }
}

} // namespace
