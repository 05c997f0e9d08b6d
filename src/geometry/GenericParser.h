#pragma once
// Character and token reader shared by the geometry file and the equation file readers.
//
// The text is read through a fixed 64 KiB window, so memory stays bounded however long
// the file is. Lines are counted as characters are handed out, blanks and comments
// (`//` to the end of the line, `/* ... */`) are skipped, and three tokenizers cut the
// text: `ReadWord` (keywords, names, single punctuation characters), `ReadExpression`
// (one whole arithmetic expression, stored without blanks) and `ReadToken` (typed
// tokens with a numeric kind). Derived parsers hold the grammar; this class knows none.

#include <istream>
#include <memory>
#include <string>

// Kinds returned by ReadToken. A one-character operator or punctuation character has
// its character code as kind; a two-character operator has first * 256 + second.
enum TokenKind : int {
    TokenUnknown = 0,
    TokenIdentifier = 1,
    TokenNumber = 2,
    TokenEnd = 3,
};

class GenericParser {
public:
    // Size of the window (and of the token buffer the geometry reader uses).
    static constexpr int kWindowSize = 65536;

    // The stream is borrowed: whoever creates the reader opens and closes it.
    GenericParser(std::istream& stream, std::string fileName);
    // A reader with nothing to read, for a parser copied from one that has finished
    // reading `fileName`.
    explicit GenericParser(std::string fileName);
    virtual ~GenericParser();

    GenericParser(const GenericParser&) = delete;
    GenericParser& operator=(const GenericParser&) = delete;

    int Line() const { return line; }
    const std::string& FileName() const { return fileName; }

protected:
    // Next character (1..255), or -1 at the end of input (a zero byte also ends it).
    int NextChar();
    // Returns a character so that the next NextChar hands it out again. At least three
    // characters in a row may be put back, also right after a refill. -1 is ignored.
    void PutBack(int c);
    // Skips blanks and comments; true if a character follows (left unread).
    bool SkipBlanks();
    // Consumes up to and including `c`; false if the input ends first.
    bool SkipTo(int c);
    // SkipBlanks, then the next character without consuming it (-1 at the end).
    int PeekChar();

    // One word or one punctuation character, zero-terminated. A word that does not fit
    // is cut after capacity - 1 characters; the rest stays unread.
    int ReadWord(char* buffer, int capacity = kWindowSize);
    // One expression without its blanks; a single character when no expression starts.
    int ReadExpression(char* buffer, int capacity);
    // One typed token; `kind` receives a TokenKind or an operator/punctuation code. A
    // token that fills the whole capacity has kind TokenUnknown and no terminator.
    int ReadToken(char* buffer, int capacity, int& kind);

    // fileName + "(" + line + ") : error " + code + ": "
    std::string MessagePrefix(int code) const;
    // The same for another line than the current one.
    std::string MessagePrefix(int code, int atLine) const;

private:
    int ScanExpression(char* out, int capacity);
    int ScanIdentifier(char* out, int capacity);
    int ScanNumber(char* out, int capacity);
    int ScanMantissa(char* out, int capacity);
    int ScanExponent(char* out, int capacity);
    int ScanDigits(char* out, int capacity);
    int ScanOperator(char* out, int capacity);

    bool Refill();

    std::istream* stream;             // null: nothing to read
    std::string fileName;
    std::unique_ptr<char[]> window;   // kWindowSize bytes, always zero-terminated behind the valid text
    int cursor;                       // position of the character most recently handed out
    int validEnd;                     // position of the terminating zero behind the valid text
    int line;
};
