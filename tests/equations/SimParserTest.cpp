/*
 * Checks the equation-file parser from the text of a file to the numbers its equations give. Each
 * test builds a parser over an in-memory stream, parses it once while the log is captured, and
 * then checks the outcome, the declared tables or the log text. The evaluation tests go on to call
 * Ode, Insig or Anim with plain arrays, whose elements follow the order of declaration. Log texts
 * are mostly compared whole, so an extra, missing or reordered line fails a test as surely as a
 * wrong code does.
 */
#include "equations/SimParser.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using kinovo::test::LogCapture;

namespace {

// Outcome of one parse: the value Parse returned, and the text logged while it ran. Tests print
// the log when a parse that should succeed fails, so the reason shows in the test output.
struct Parsed {
    bool ok;
    std::string log;
};

// Parses `text` as the file "m.dyn" with a fresh parser and returns the outcome.
Parsed ParseText(SSimParser& parser)
{
    // The capture has to exist before Parse runs, and its text is read before it goes out of scope
    // at the return.
    LogCapture log;
    const bool ok = parser.Parse();
    return {ok, log.Text()};
}

// Keeps the stream and the parser that reads it together, so a test can go on using the parser
// after the parse. The stream holds its own copy of the text, so a temporary string may be passed
// in.
struct ParserOn {
    explicit ParserOn(const std::string& text) : stream(text), parser(stream, "m.dyn") {}
    // The stream must stay declared before the parser: members are built in declaration order, and
    // the parser's constructor is handed the stream. It also means the parser is destroyed first.
    std::istringstream stream;
    SSimParser parser;
};

// Sizes the buffer from the declared names, because InitialStates writes through a bare pointer
// and takes no length. The returned count must equal the number of names.
std::vector<double> InitialStatesOf(const SSimParser& parser)
{
    std::vector<double> values(parser.DeclaredStates().size());
    // This is an EXPECT because the ASSERT macros return without a value and so can't be used in a
    // function that returns one. A wrong count is recorded as a failure and the values are still
    // returned.
    EXPECT_EQ(parser.InitialStates(values.data()), static_cast<int>(values.size()));
    return values;
}

// Works as InitialStatesOf does, for the parameters and their declared values.
std::vector<double> InitialParamsOf(const SSimParser& parser)
{
    std::vector<double> values(parser.DeclaredParams().size());
    EXPECT_EQ(parser.InitialParams(values.data()), static_cast<int>(values.size()));
    return values;
}

using Names = std::vector<std::string>;
using Values = std::vector<double>;

// ---------------------------------------------------------------------------------------
// Files that parse

struct DeclarationCase {
    // One accepted text and all that the parser should report for it. Names stand in declaration
    // order, and each list of values runs parallel to its list of names.
    const char* text;
    std::string timeName;
    Names states;
    // A state declared without a value is expected as 0, so "states x, y = 2" needs {0, 2} here
    // and not just {2}.
    Values initialStates;
    Names params;
    Values initialParams;
    Names insignals;
    Names anims;
};

TEST(SimParserDeclarations, FilesThatParseGiveTheirNamesAndValues)
{
    // Sections may be repeated, and a later one adds to the earlier. In the row with k and c, b
    // comes in a second states section and takes the place after a, with 1.25e-2 read as 0.0125.
    // For time the last declaration wins, so "time a; time b;" gives b. Keywords ignore case but
    // names don't: x and X are two states.
    const DeclarationCase cases[] = {
        {"", "t", {}, {}, {}, {}, {}, {}},
        {"  // only a comment\n /* and a block */ ", "t", {}, {}, {}, {}, {}, {}},
        {"states x, y = 2, z = -0.5;", "t", {"x", "y", "z"}, {0, 2, -0.5}, {}, {}, {}, {}},
        {"time tau;", "tau", {}, {}, {}, {}, {}, {}},
        {"STATES x; States X;", "t", {"x", "X"}, {0, 0}, {}, {}, {}, {}},
        {"insignals { } ode { } anims { }", "t", {}, {}, {}, {}, {}, {}},
        {"time a; time b;", "b", {}, {}, {}, {}, {}, {}},
        {"states a; parameters k = 1e3, c = .5; states b = 1.25e-2;\n"
         "parameters arm.length = 2;",
         "t", {"a", "b"}, {0, 0.0125}, {"k", "c", "arm.length"}, {1000, 0.5, 2}, {}, {}},
        {"states x; insignals { u = x; w = u*2; } anims { a = w; b = a + u; } insignals { v = w; }",
         "t", {"x"}, {0}, {}, {}, {"u", "w", "v"}, {"a", "b"}},
        // A keyword spelled as a name elsewhere is just a name.
        {"states states, rhs; ode { rhs[rhs] = states; }", "t", {"states", "rhs"}, {0, 0}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParserOn p(c.text);
        const Parsed result = ParseText(p.parser);
        // An ASSERT ends the whole test, so the rows after a failing one aren't run. The values of
        // a failed parse would only add noise to its log.
        ASSERT_TRUE(result.ok) << result.log;
        // A successful parse must also be silent.
        EXPECT_EQ(result.log, "");
        EXPECT_EQ(p.parser.TimeName(), c.timeName);
        EXPECT_EQ(p.parser.DeclaredStates(), c.states);
        EXPECT_EQ(InitialStatesOf(p.parser), c.initialStates);
        EXPECT_EQ(p.parser.DeclaredParams(), c.params);
        EXPECT_EQ(InitialParamsOf(p.parser), c.initialParams);
        EXPECT_EQ(p.parser.DeclaredInsignals(), c.insignals);
        EXPECT_EQ(p.parser.DeclaredAnims(), c.anims);
    }
}

// The index counts within one kind, not across the file: k and m are parameters 0 and 1, x and y
// are states 0 and 1, and u and w are both 0 as the first of their kinds.
TEST(SimParserDeclarations, SymbolsRecordKindAndPosition)
{
    ParserOn p("time a; parameters k, m; states x, y; insignals { u = 1; } anims { w = 2; } time b;");
    ASSERT_TRUE(ParseText(p.parser).ok);
    struct Expected {
        const char* name;
        SymbolKind kind;
        int index;
    };
    // Both time names are expected. The second declaration changes the current time name, but a
    // stays in the table as a time symbol, and both have index 0.
    const Expected expected[] = {
        {"a", KindTime, 0},      {"b", KindTime, 0},       {"k", KindParameter, 0},
        {"m", KindParameter, 1}, {"x", KindState, 0},      {"y", KindState, 1},
        {"u", KindInsignal, 0},  {"w", KindAnim, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const auto symbol = p.parser.FindSymbol(e.name);
        // This must be an ASSERT, since the lines below dereference the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(symbol.has_value());
        EXPECT_EQ(symbol->kind, e.kind);
        EXPECT_EQ(symbol->index, e.index);
    }
    // With no declaration of t in the text, the default time name has no symbol.
    EXPECT_FALSE(p.parser.FindSymbol("t").has_value());
}

// TimeName gives "t" for a file without a time section, but that is only a default. An expression
// can use t only after "time t;", so here it is reported like any other unknown name.
TEST(SimParserDeclarations, TheTimeNameAloneDeclaresNothing)
{
    ParserOn p("states x; ode { rhs[x] = t; }");
    const Parsed result = ParseText(p.parser);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log, "m.dyn(1) : error 206: Undeclared variable \"t\"\n");
}

// ---------------------------------------------------------------------------------------
// Files that fail: the one error line, exactly as printed

struct ErrorCase {
    // A text that must fail and the log expected for it. The table of single errors leaves out the
    // final newline, which its loop adds. The mass matrix table has several lines per case and
    // writes every newline itself.
    const char* text;
    const char* line;
};

TEST(SimParserErrors, EachErrorIsReportedWithItsCodeMessageAndToken)
{
    // The quoted token is the one at which parsing stopped, and it is empty at the end of the
    // file. Index errors quote whatever stands in the brackets, so "rhs[]" quotes the closing
    // bracket. The order of checks shows too: "states x = - -1;" accepts one minus sign and stops
    // at the second.
    const ErrorCase cases[] = {
        // Declarations
        {"states x = +1;", "m.dyn(1) : error 202: Unexpected token \"+\""},
        {"states ;", "m.dyn(1) : error 202: Unexpected token \";\""},
        {"states x 1;", "m.dyn(1) : error 202: Unexpected token \"1\""},
        {"states x = y;", "m.dyn(1) : error 202: Unexpected token \"y\""},
        {"states x = - -1;", "m.dyn(1) : error 202: Unexpected token \"-\""},
        {"states x, ;", "m.dyn(1) : error 202: Unexpected token \";\""},
        {"states x", "m.dyn(1) : error 203: Unexpected end of file \"\""},
        {"states x =", "m.dyn(1) : error 203: Unexpected end of file \"\""},
        {"states x, x;", "m.dyn(1) : error 204: Variable already declared \"x\""},
        {"states x; parameters x;", "m.dyn(1) : error 204: Variable already declared \"x\""},
        {"time t; time t;", "m.dyn(1) : error 204: Variable already declared \"t\""},
        {"states x; insignals { x = 1; }", "m.dyn(1) : error 204: Variable already declared \"x\""},
        {"time tau tau;", "m.dyn(1) : error 202: Unexpected token \"tau\""},
        {"time ;", "m.dyn(1) : error 202: Unexpected token \";\""},
        // Sections
        {"statesx a;", "m.dyn(1) : error 202: Unexpected token \"statesx\""},
        {"rhs[x] = 1;", "m.dyn(1) : error 202: Unexpected token \"rhs\""},
        {"mass", "m.dyn(1) : error 202: Unexpected token \"mass\""},
        {"{ }", "m.dyn(1) : error 202: Unexpected token \"{\""},
        {"states x; 12", "m.dyn(1) : error 202: Unexpected token \"12\""},
        {"insignals u = 1;", "m.dyn(1) : error 202: Unexpected token \"u\""},
        {"insignals { 1 = 2; }", "m.dyn(1) : error 202: Unexpected token \"1\""},
        {"anims {", "m.dyn(1) : error 203: Unexpected end of file \"\""},
        // Characters that start no token
        {"states x; #", "m.dyn(1) : error 201: Unknown token \"#\""},
        {"states _x;", "m.dyn(1) : error 201: Unknown token \"_\""},
        {"states x = .;", "m.dyn(1) : error 201: Unknown token \"\""},
        {"parameters \"p\";", "m.dyn(1) : error 201: Unknown token \"\"\""},
        // Expressions
        {"states x; anims { y = x", "m.dyn(1) : error 203: Unexpected end of file \"\""},
        {"states x, y; anims { a = f(x, y); }", "m.dyn(1) : error 202: Unexpected token \",\""},
        {"states x; anims { a = x = 1; }", "m.dyn(1) : error 202: Unexpected token \"=\""},
        {"states x; anims { a = x[1]; }", "m.dyn(1) : error 202: Unexpected token \"[\""},
        {"states x; anims { a = x }", "m.dyn(1) : error 202: Unexpected token \"}\""},
        {"states x; anims { a x; }", "m.dyn(1) : error 202: Unexpected token \"x\""},
        {"states x; insignals { u = u + 1; }", "m.dyn(1) : error 206: Undeclared variable \"u\""},
        {"states x; insignals { u = w; w = 1; }", "m.dyn(1) : error 206: Undeclared variable \"w\""},
        {"states x; anims { a = a; }", "m.dyn(1) : error 206: Undeclared variable \"a\""},
        {"time tau; states x; ode { rhs[x] = t; }", "m.dyn(1) : error 206: Undeclared variable \"t\""},
        // A name can only be used after its declaration, whatever section declares it.
        {"insignals { u = x; } states x;", "m.dyn(1) : error 206: Undeclared variable \"x\""},
        {"states x; anims { a = u; } insignals { u = 1; }", "m.dyn(1) : error 206: Undeclared variable \"u\""},
        {"states x; ode { rhs[x] = u; } insignals { u = 1; }", "m.dyn(1) : error 206: Undeclared variable \"u\""},
        {"states x; ode { rhs[x] = k; } parameters k;", "m.dyn(1) : error 206: Undeclared variable \"k\""},
        {"states x; ode { rhs[x] = tau; } time tau;", "m.dyn(1) : error 206: Undeclared variable \"tau\""},
        // Blanks and comments are gone between tokens, so "a b" is the one name "ab".
        {"states a, b; ode { rhs[a] = a b; }", "m.dyn(1) : error 206: Undeclared variable \"ab\""},
        {"states a, b; ode { rhs[a] = a/**/b; }", "m.dyn(1) : error 206: Undeclared variable \"ab\""},
        {"states x; anims { y = x; } insignals { u = y; }",
         "m.dyn(1) : error 207: Variable cannot be used in this context \"y\""},
        {"states x; anims { y = x; } ode { rhs[x] = y; }",
         "m.dyn(1) : error 207: Variable cannot be used in this context \"y\""},
        {"states x; anims { y = x; } ode { mass[x][x] = y; }",
         "m.dyn(1) : error 207: Variable cannot be used in this context \"y\""},
        // Ode entries
        {"parameters l; ode { rhs[l] = 1; }", "m.dyn(1) : error 208: Index must be a state name \"l\""},
        {"states x; ode { rhs[y] = 1; }", "m.dyn(1) : error 208: Index must be a state name \"y\""},
        {"states x; ode { rhs[1] = 1; }", "m.dyn(1) : error 208: Index must be a state name \"1\""},
        {"states x; ode { rhs[] = 1; }", "m.dyn(1) : error 208: Index must be a state name \"]\""},
        {"states x; parameters p; ode { mass[x][p] = 1; }",
         "m.dyn(1) : error 208: Index must be a state name \"p\""},
        {"ode { rhs[x] = 1; } states x;", "m.dyn(1) : error 208: Index must be a state name \"x\""},
        {"states x; ode { mass[x][t] = 1; }", "m.dyn(1) : error 208: Index must be a state name \"t\""},
        {"time t; states x; ode { rhs[t] = 1; }", "m.dyn(1) : error 208: Index must be a state name \"t\""},
        {"states x; ode { rhs[", "m.dyn(1) : error 203: Unexpected end of file \"\""},
        {"states x; ode { rhs x = 1; }", "m.dyn(1) : error 202: Unexpected token \"x\""},
        {"states x; ode { rhs[x] 1; }", "m.dyn(1) : error 202: Unexpected token \"1\""},
        {"states x; ode { rhs[x; }", "m.dyn(1) : error 202: Unexpected token \";\""},
        {"states x; ode { speed[x] = 1; }", "m.dyn(1) : error 202: Unexpected token \"speed\""},
        {"states x; ode { states x; }", "m.dyn(1) : error 202: Unexpected token \"states\""},
        {"states x; ode { ; }", "m.dyn(1) : error 202: Unexpected token \";\""},
        {"states x; ode { rhs[x] = 1;", "m.dyn(1) : error 203: Unexpected end of file \"\""},
        // The line is the one on which the offending token ends.
        {"states x;\nparameters p;\n\node {\n  rhs[p] = 1;\n}\n", "m.dyn(5) : error 208: Index must be a state name \"p\""},
        {"states x;\n/* a\ncomment */ anims { y = x\n\n", "m.dyn(5) : error 203: Unexpected end of file \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParserOn p(c.text);
        const Parsed result = ParseText(p.parser);
        EXPECT_FALSE(result.ok);
        // Comparing the whole log also proves that parsing stops at the first error, because a
        // second report would add a line.
        EXPECT_EQ(result.log, std::string(c.line) + "\n");
    }
}

TEST(SimParserErrors, AFailedParseLeavesEveryTableEmpty)
{
    // Only the last entry is wrong: k is a parameter, so it can't be an index of rhs. Every
    // section before it has been accepted by then, so each check below would find leftovers if the
    // tables were not cleared.
    ParserOn p("time tau; parameters k = 2; states x = 1; insignals { u = x; } anims { a = x; }\n"
               "ode { rhs[x] = u; mass[x][x] = 1; rhs[k] = 1; }");
    EXPECT_FALSE(ParseText(p.parser).ok);
    // The declared name tau is gone as well, and the default is back.
    EXPECT_EQ(p.parser.TimeName(), "t");
    EXPECT_TRUE(p.parser.DeclaredStates().empty());
    EXPECT_TRUE(p.parser.DeclaredParams().empty());
    EXPECT_TRUE(p.parser.DeclaredInsignals().empty());
    EXPECT_TRUE(p.parser.DeclaredAnims().empty());
    EXPECT_FALSE(p.parser.FindSymbol("x").has_value());
    EXPECT_FALSE(p.parser.FindSymbol("tau").has_value());
    EXPECT_FALSE(p.parser.HasMassMatrix());
    // A null buffer will do here because no states are left, so there is no value to write.
    EXPECT_EQ(p.parser.InitialStates(nullptr), 0);
}

TEST(SimParserErrors, TokensMayHoldAtMost1022Characters)
{
    // Exactly the longest name allowed, which must come back uncut. The blocks below go past the
    // limit, with a name far over it and with a number just over it.
    const std::string longest(1022, 'a');
    {
        ParserOn p("states " + longest + ";");
        const Parsed result = ParseText(p.parser);
        EXPECT_TRUE(result.ok) << result.log;
        EXPECT_EQ(p.parser.DeclaredStates(), Names{longest});
    }
    {
        const std::string tooLong(1500, 'b');
        ParserOn p("states x;\nstates " + tooLong + ";");
        const Parsed result = ParseText(p.parser);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.log, "m.dyn(2) : error 200: Token too long \"" + tooLong.substr(0, 1023) + "\"\n");
    }
    {
        // One character over the limit, and a number instead of a name, so the limit holds for
        // both. The quote's cut at 1023 takes nothing off here, and all digits are expected.
        const std::string digits(1023, '7');
        ParserOn p("states x = " + digits + ";");
        const Parsed result = ParseText(p.parser);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.log, "m.dyn(1) : error 200: Token too long \"" + digits + "\"\n");
    }
}

TEST(SimParserErrors, AnUndeclaredNameIsQuotedEvenWhenLongerThanATokenMayBe)
{
    // The expression's text is the concatenation of tokens, so a variable name can be
    // longer than one token; the report quotes its first 1023 characters.
    const std::string half(700, 'q');
    // Each half is within the token limit, so error 200 doesn't come up. The blank between them
    // vanishes and leaves one name of 1400 characters, of which the report quotes 1023: the first
    // half and 323 characters of the second.
    ParserOn p("states x; ode { rhs[x] = " + half + " " + half + "; }");
    const Parsed result = ParseText(p.parser);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log, "m.dyn(1) : error 206: Undeclared variable \"" + (half + half).substr(0, 1023) + "\"\n");
}

TEST(SimParserErrors, ARejectedExpressionIsPrintedWithTheEngineReportBeforeTheErrorLine)
{
    // The expression is checked once its closing semicolon has been read, so that is the token the
    // error line quotes. The engine's report shows the text without its blanks, and the caret
    // stands under the parenthesis left open.
    ParserOn p("states x;\node { rhs[x] = 2 * (x + 1; }");
    const Parsed result = ParseText(p.parser);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log,
              "2*(x+1\n"
              "  ^\n"
              "Error: Unbalanced parenthesis.\n\n"
              "m.dyn(2) : error 205: Error checking expression \";\"\n");
}

TEST(SimParserErrors, AnExpressionRejectedWhileFoldingIsABadExpression)
{
    // Both operands are constants, so the division is worked out while parsing and the file is
    // rejected. With a variable, as in 1/x, the file parses and the error comes only at
    // evaluation.
    ParserOn p("states x; ode { rhs[x] = 1/0; }");
    const Parsed result = ParseText(p.parser);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log,
              "1/0\n"
              "\nError: Division by zero. \n\n"
              "m.dyn(1) : error 205: Error checking expression \";\"\n");
}

TEST(SimParserErrors, AnEmptyRowOrColumnOfTheMassMatrixIsReportedPerState)
{
    const ErrorCase cases[] = {
        {"states x, y; ode { mass[x][x] = 1; }",
         "Row \"y\" of the mass matrix is empty\n"
         "Column \"y\" of the mass matrix is empty\n"
         "m.dyn(1) : error 209: Mass matrix is singular \"\"\n"},
        {"states x, y, z; ode { mass[x][y] = 1; mass[y][x] = 1; mass[y][z] = 1; }",
         "Row \"z\" of the mass matrix is empty\n"
         "m.dyn(1) : error 209: Mass matrix is singular \"\"\n"},
        {"states x, y; ode { mass[x][y] = 1; mass[y][y] = 1; }",
         "Column \"x\" of the mass matrix is empty\n"
         "m.dyn(1) : error 209: Mass matrix is singular \"\"\n"},
        {"states a, b, c; ode { mass[a][a] = 1; mass[a][b] = 1; mass[a][c] = 1; }\n",
         "Row \"b\" of the mass matrix is empty\n"
         "Row \"c\" of the mass matrix is empty\n"
         "m.dyn(2) : error 209: Mass matrix is singular \"\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParserOn p(c.text);
        const Parsed result = ParseText(p.parser);
        EXPECT_FALSE(result.ok);
        // Compared as it stands, since these texts already end in a newline.
        EXPECT_EQ(result.log, c.line);
    }
}

TEST(SimParserErrors, AStructurallyCompleteMassMatrixIsAccepted)
{
    // Both diagonal entries are missing, yet each row and each column has one entry. That is all
    // the parser asks for; whether the values make the matrix singular shows only at evaluation.
    ParserOn p("states x, y; ode { mass[x][y] = 1; mass[y][x] = 1; }");
    const Parsed result = ParseText(p.parser);
    EXPECT_TRUE(result.ok) << result.log;
    EXPECT_TRUE(p.parser.HasMassMatrix());
}

TEST(SimParserErrors, AZeroByteEndsTheFile)
{
    // The length is given because a string built from the literal alone would stop at the zero
    // byte. It counts 9 characters before that byte, the byte itself and 10 after it. If the
    // parser read on, the text behind it would be an error.
    const std::string text("states x;\0 garbage #", 20);
    ParserOn p(text);
    const Parsed result = ParseText(p.parser);
    EXPECT_TRUE(result.ok) << result.log;
    EXPECT_EQ(p.parser.DeclaredStates(), Names{"x"});
}

// ---------------------------------------------------------------------------------------
// Evaluation

TEST(SimParserEvaluation, ExplicitRightHandSidesAndMissingOnes)
{
    ParserOn p("time tau; parameters k = 3; states a = 1, b = 2, c;\n"
               "ode { rhs[c] = k*a + tau; rhs[a] = -b; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    // The values passed here differ from the declared ones, k being 4 instead of 3, so the results
    // show that Ode works from its arguments and not from the initial values.
    const double x[] = {1.5, 2.5, 7};
    const double param[] = {4};
    // Filled with 99 so that b, which has no rhs entry, passes only if Ode writes a 0 there.
    double dx[] = {99, 99, 99};
    p.parser.Ode(10, x, param, nullptr, dx);
    EXPECT_EQ(dx[0], -2.5);
    EXPECT_EQ(dx[1], 0.0);
    // The entries are written c first, then a, but the results go by state: c is the third state,
    // and 4 * 1.5 + 10 gives 16.
    EXPECT_EQ(dx[2], 4 * 1.5 + 10);
}

TEST(SimParserEvaluation, ALaterEntryForTheSameStateOrPairReplacesTheEarlier)
{
    ParserOn p("states x; ode { rhs[x] = 1; mass[x][x] = 4; } ode { rhs[x] = 2; mass[x][x] = 8; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    const double x[] = {0};
    double dx[1];
    p.parser.Ode(0, x, nullptr, nullptr, dx);
    EXPECT_DOUBLE_EQ(dx[0], 0.25);
}

TEST(SimParserEvaluation, ADiagonalMassMatrixDividesEachRightHandSide)
{
    ParserOn p("states x, y, z; ode { rhs[x] = 3; rhs[y] = y; rhs[z] = -1;\n"
               "mass[x][x] = 2; mass[y][y] = 2; mass[z][z] = 2; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    const double x[] = {0, 5, 0};
    double dx[3];
    p.parser.Ode(0, x, nullptr, nullptr, dx);
    // Each result is the right-hand side over its own diagonal entry: 3/2, 5/2 and -1/2. These are
    // exact in binary, so plain equality works.
    EXPECT_EQ(dx[0], 1.5);
    EXPECT_EQ(dx[1], 2.5);
    EXPECT_EQ(dx[2], -0.5);
}

TEST(SimParserEvaluation, KeywordsOfTheOdeSectionIgnoreCase)
{
    // Only the keywords change case. The state stays a lowercase x throughout, because names are
    // case-sensitive. The result 3/2 needs both entries: without the mass it would be 3.
    const char* const texts[] = {
        "states x; ode { rhs[x] = 3; mass[x][x] = 2; }",
        "states x; ODE { RHS[x] = 3; MASS[x][x] = 2; }",
        "states x; Ode { Rhs[x] = 3; mAsS[x][x] = 2; }",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ParserOn p(text);
        const Parsed result = ParseText(p.parser);
        ASSERT_TRUE(result.ok) << result.log;
        const double x[] = {0};
        double dx[1];
        p.parser.Ode(0, x, nullptr, nullptr, dx);
        EXPECT_EQ(dx[0], 1.5);
    }
}

TEST(SimParserEvaluation, AFullMassMatrixIsSolvedWithTheCurrentValues)
{
    // M = [[0, p], [x, 1]] needs a row exchange; M * (dx0, dx1) = (f0, f1).
    ParserOn p("parameters p = 2; states x, y;\n"
               "ode { mass[x][y] = p; mass[y][x] = x; mass[y][y] = 1; rhs[x] = 4; rhs[y] = 7; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    // The state x is also a matrix entry, so the matrix has to be evaluated with the values of
    // this call. Its initial value is 0, which would leave the first column all zeros.
    const double x[] = {3, 0};
    const double param[] = {2};
    double dx[2];
    p.parser.Ode(0, x, param, nullptr, dx);
    // 2 * dx1 = 4, 3 * dx0 + dx1 = 7
    EXPECT_DOUBLE_EQ(dx[1], 2);
    // The second equation with dx1 = 2 put in: 3 * dx0 = 7 - 2.
    EXPECT_DOUBLE_EQ(dx[0], 5.0 / 3);
}

TEST(SimParserEvaluation, AMassMatrixSingularAtTheCurrentValuesGivesLargeValuesSilently)
{
    // Column x is all zeros at x = 0 although every row and column has an entry.
    ParserOn p("states x, y; ode { rhs[x] = 1; rhs[y] = 1;\n"
               "mass[x][x] = x; mass[x][y] = 1; mass[y][x] = x; mass[y][y] = 2; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    // Created after the parse, so it holds only what the evaluation logs.
    LogCapture log;
    const double x[] = {0, 0};
    double dx[2];
    p.parser.Ode(0, x, nullptr, nullptr, dx);
    EXPECT_EQ(log.Text(), "");
    // The zero pivot became 1e-20: dx = (-1e20, 1).
    EXPECT_DOUBLE_EQ(dx[0], -1e20);
    // These numbers follow when the tiny pivot stands in row y. Row x, 1 * dx1 = 1, gives dx1 = 1;
    // then 1e-20 * dx0 + 2 * 1 = 1 gives dx0 = -1e20.
    EXPECT_DOUBLE_EQ(dx[1], 1);
}

TEST(SimParserEvaluation, ARowOfZerosAtTheCurrentValuesGivesFiniteValuesSilently)
{
    ParserOn p("states x, y; ode { rhs[x] = 1; rhs[y] = 1;\n"
               "mass[x][x] = x; mass[x][y] = x; mass[y][y] = 1; mass[y][x] = 0; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    LogCapture log;
    const double x[] = {0, 0};
    double dx[2];
    p.parser.Ode(0, x, nullptr, nullptr, dx);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(std::isfinite(dx[0])) << dx[0];
    EXPECT_TRUE(std::isfinite(dx[1])) << dx[1];
    // Only finiteness and a large size are required here, not exact values. The size is what tells
    // a caller that the matrix was singular, since nothing is logged.
    EXPECT_GT(std::abs(dx[0]) + std::abs(dx[1]), 1e19);
}

TEST(SimParserEvaluation, InsignalsSeeEarlierInsignalsOfTheSameCall)
{
    ParserOn p("time t; parameters k; states x;\n"
               "insignals { u = x + k; w = u * t; v = w - u; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    const double x[] = {2};
    const double param[] = {1};
    // Filled with 100 so that an equation reading the caller's old value would show: w would be
    // 100 * 5 = 500, not 15.
    double u[] = {100, 100, 100};
    p.parser.Insig(5, x, param, u);
    // With x = 2, k = 1 and t = 5, u is 2 + 1 = 3, w is 3 * 5 = 15 and v is 15 - 3 = 12. Each
    // value is needed by the next, so the order of declaration is the order of evaluation.
    EXPECT_EQ(u[0], 3);
    EXPECT_EQ(u[1], 15);
    EXPECT_EQ(u[2], 12);
}

TEST(SimParserEvaluation, AnimsUseTheCallersInsignalsAndEarlierAnims)
{
    ParserOn p("states x; insignals { u = 2*x; } anims { a = u + x; b = a * 10; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    const double x[] = {1};
    const double staleU[] = {7};  // not 2*x: Anim must not recompute it
    double a[2];
    p.parser.Anim(0, x, nullptr, staleU, a);
    // The passed 7 plus x = 1 gives 8, and b reads that new a. Recomputing u as 2*x would give 3
    // and 30.
    EXPECT_EQ(a[0], 8);
    EXPECT_EQ(a[1], 80);
}

TEST(SimParserEvaluation, RightHandSidesReadTheInsignals)
{
    ParserOn p("states x; insignals { u = 1; } ode { rhs[x] = u*3; mass[x][x] = u; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    const double x[] = {0};
    const double u[] = {2};
    double dx[1];
    p.parser.Ode(0, x, nullptr, u, dx);
    EXPECT_EQ(dx[0], 3);
}

TEST(SimParserEvaluation, AnEvaluationErrorGivesNaNInTheRunsEquationsAndIsLoggedOncePerEquation)
{
    // NaN in a derivative or an input signal makes the solver try a smaller step, and
    // stop the run when none helps; an animation variable only poses the geometry: 0.
    ParserOn p("states x, y; insignals { u = sqrt(x); } anims { a = ln(y); }\n"
               "ode { rhs[x] = 1/x; rhs[y] = 1/y + 1; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    // One capture spans all the calls below, so a failure reported twice would show up in the
    // comparison at the end.
    LogCapture log;
    const double zero[] = {0, 0};
    const double ok[] = {4, 0.5};
    double dx[2];
    double u[1];
    double a[1];

    p.parser.Ode(0, zero, nullptr, nullptr, dx);
    EXPECT_TRUE(std::isnan(dx[0]));
    EXPECT_TRUE(std::isnan(dx[1]));
    // A failure doesn't stick to the equation. With x = 4 and y = 0.5 the results are 1/4 and
    // 1/0.5 + 1 = 3.
    p.parser.Ode(0, ok, nullptr, nullptr, dx);   // evaluates normally again
    EXPECT_EQ(dx[0], 0.25);
    EXPECT_EQ(dx[1], 3);
    p.parser.Ode(0, zero, nullptr, nullptr, dx);  // fails again, silently
    EXPECT_TRUE(std::isnan(dx[0]));

    // x = -1 makes the square root fail, and y = 0 makes the logarithm fail.
    const double negative[] = {-1, 0};
    p.parser.Insig(0, negative, nullptr, u);
    EXPECT_TRUE(std::isnan(u[0]));
    p.parser.Insig(0, negative, nullptr, u);
    // The u passed in is NaN from the call above, but a doesn't use it. Its own failure gives 0
    // where the other equations give NaN.
    p.parser.Anim(0, negative, nullptr, u, a);
    EXPECT_EQ(a[0], 0.0);

    // One line per equation in the order of first failure, though rhs[x] failed twice and u twice.
    // The equations are quoted without the blanks of the file, so "1/y + 1" appears as "1/y+1".
    EXPECT_EQ(log.Text(),
              "m.dyn: rhs[x] = 1/x: Error: Division by zero. The value is NaN (reported once).\n"
              "m.dyn: rhs[y] = 1/y+1: Error: Division by zero. The value is NaN (reported once).\n"
              "m.dyn: u = sqrt(x): Error: Square root of a negative number is not allowed. "
              "The value is NaN (reported once).\n"
              "m.dyn: a = ln(y): Error: Ln of a negative number is not allowed. "
              "The value 0 is used (reported once).\n");
}

TEST(SimParserEvaluation, AFailingMassEntryGivesNaN)
{
    // The failing entry multiplies dx[1] in the equation of row x, so it spoils dx[0]. It has a
    // variable divisor, so the file still parses.
    ParserOn p("states x, y; ode { rhs[x] = 1; rhs[y] = 6;\n"
               "mass[x][x] = 1; mass[x][y] = 1/x; mass[y][y] = 2; }");
    ASSERT_TRUE(ParseText(p.parser).ok);
    LogCapture log;
    const double x[] = {0, 0};
    double dx[2];
    p.parser.Ode(0, x, nullptr, nullptr, dx);
    // Accepts NaN or infinity, and dx[1] is left unchecked: what matters is that the failure
    // reaches the caller and isn't hidden behind an ordinary number.
    EXPECT_FALSE(std::isfinite(dx[0]));
    EXPECT_EQ(log.Text(), "m.dyn: mass[x][y] = 1/x: Error: Division by zero. The value is NaN (reported once).\n");
}

} // namespace
