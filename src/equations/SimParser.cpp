/*
 * Reads an equation file into named symbols and expressions, and then evaluates them for a solver.
 * Parse works with one token of lookahead and dispatches on section keywords; a thrown Errors
 * value ends it with a log line and an emptied object. BindEquation resolves each variable once to
 * a kind and an index, so evaluation needs no name lookup. Insig has to fill the input signals
 * before Ode and Anim read them. UseCompiled switches all three from the interpreter to native
 * code, with failures reported the same way.
 */
#include "equations/SimParser.h"

#include "equations/CroutLu.h"
#include "expression/FunctionInterpreter.h"
#include "expression/ParseErrorMsg.h"
#include "support/Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace {

// ReportError indexes this table with the Errors value, so the order must follow that enumeration.
// The logged number is 200 plus the index: entry 6, "Undeclared variable", appears as 206.
constexpr const char* kErrorMessages[] = {
    "Token too long",
    "Unknown token",
    "Unexpected token",
    "Unexpected end of file",
    "Variable already declared",
    "Error checking expression",
    "Undeclared variable",
    "Variable cannot be used in this context",
    "Index must be a state name",
    "Mass matrix is singular",
    "Velocity must be a state",
    "Coordinate or velocity used twice",
    "Missing kinetic energy",
    "Cannot differentiate function",
    "Force on a name that is not a coordinate",
    "rhs or mass for a coordinate or velocity",
    "Name not allowed in an energy",
};

// In the order of Keyword, since KeywordIndex returns the position found here. The words must be
// in lower case, because the comparison lowers only the text from the file.
constexpr const char* kKeywords[] = {
    "states", "parameters", "time", "insignals", "anims", "ode", "rhs", "mass", "lagrangian",
};

enum Keyword : int {
    KeyStates = 0,
    KeyParameters = 1,
    KeyTime = 2,
    KeyInsignals = 3,
    KeyAnims = 4,
    KeyOde = 5,
    KeyRhs = 6,
    KeyMass = 7,
    KeyLagrangian = 8,
    NoKeyword = 9,
};

// Has to equal both the length of kKeywords and NoKeyword, which is the first value past the
// table.
constexpr int kKeywordCount = 9;

// Punctuation tokens have their character code as their kind. The cast keeps codes above 127 from
// turning negative where char is signed.
constexpr int Code(char c) { return static_cast<unsigned char>(c); }

bool EqualsIgnoringCase(const char* text, const char* lowerCaseWord)
{
    // Folds ASCII letters only and so does not depend on the locale. The loop stops at the shorter
    // string, and the final test then requires both to have ended: "od" does not match "ode".
    for (; *text && *lowerCaseWord; ++text, ++lowerCaseWord) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != *lowerCaseWord)
            return false;
    }
    return *text == 0 && *lowerCaseWord == 0;
}

// The engine's messages carry blank lines around them; the log line wants the text alone.
std::string OneLine(const std::string& message)
{
    // A run of line breaks becomes one space, because the second break finds the space already
    // there. "\nA\r\nB\n" gives "A B".
    std::string line;
    for (char c : message) {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    while (!line.empty() && line.front() == ' ')
        line.erase(line.begin());
    return line;
}

// Numbers in equation files always use the decimal point, whatever locale the
// application has set (a GUI toolkit adopts the user's locale at start-up).
double ConvertDecimal(const char* text)
{
    // Created on the first call and kept for the life of the process. In a locale with a decimal
    // comma, plain strtod would read "1.5" as 1.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, classic);
}

} // namespace

SSimParser::SSimParser(std::istream& stream, std::string fileName)
    : GenericParser(stream, std::move(fileName))
{
    token[0] = 0;
}

// Written by hand because the equations are held by unique_ptr and each needs a copy of its own.
// The native code itself is shared, but UseCompiled comes last, as it records pointers to the
// equations just copied.
SSimParser::SSimParser(const SSimParser& finished)
    : GenericParser(finished.FileName()),
      tokenKind(TokenEnd),
      symbols(finished.symbols),
      timeName(finished.timeName),
      declaredStates(finished.declaredStates),
      initialStates(finished.initialStates),
      declaredParams(finished.declaredParams),
      initialParams(finished.initialParams),
      declaredInsignals(finished.declaredInsignals),
      declaredAnims(finished.declaredAnims)
{
    token[0] = 0;
    for (const auto& equation : finished.insignalEquations)
        insignalEquations.push_back(equation->Copy());
    for (const auto& equation : finished.animEquations)
        animEquations.push_back(equation->Copy());
    for (const auto& [state, equation] : finished.odeexpl)
        odeexpl.emplace(state, equation->Copy());
    for (const auto& [position, equation] : finished.odeimpl)
        odeimpl.emplace(position, equation->Copy());
    UseCompiled(finished.compiled);
}

SSimParser::~SSimParser()
{
    Cleanup();
}

std::unique_ptr<SSimParser> SSimParser::Copy() const
{
    try {
        return std::unique_ptr<SSimParser>(new SSimParser(*this));
    } catch (const std::bad_alloc&) {
        kinovo::RaiseOutOfMemory();
    }
}

// ---------------------------------------------------------------------------------------
// Tokens and expectations

void SSimParser::Next()
{
    // A token that fills the capacity counts as too long, since its end may have been cut off; the
    // longest accepted one is a character shorter. It is terminated before the throw so that the
    // message can quote it.
    const int length = ReadToken(token, kTokenCapacity, tokenKind);
    token[kTokenCapacity] = 0;
    if (length == kTokenCapacity)
        throw TokenTooLong;
    if (tokenKind == TokenUnknown)
        throw UnknownToken;
}

void SSimParser::RaiseUnexpected() const
{
    // A file that breaks off is reported differently from one with a wrong token.
    throw tokenKind == TokenEnd ? UnexpectedEnd : UnexpectedToken;
}

void SSimParser::Expect(int kind) const
{
    // Checks without advancing, so callers can still read the token's text. ExpectKeyword, in
    // contrast, moves on after the check.
    if (tokenKind != kind)
        RaiseUnexpected();
}

void SSimParser::ExpectKeyword(int keyword)
{
    if (KeywordIndex() != keyword)
        RaiseUnexpected();
    Next();
}

int SSimParser::KeywordIndex() const
{
    // Keywords reach the parser as plain identifiers and count as keywords only where this method
    // is asked. ParseNewName does not ask, so a state may be called mass.
    if (!IsIdentifier())
        return NoKeyword;
    for (int i = 0; i < kKeywordCount; ++i)
        if (TokenIsWord(kKeywords[i]))
            return i;
    return NoKeyword;
}

bool SSimParser::TokenIsWord(const char* lowerCaseWord) const
{
    return IsIdentifier() && EqualsIgnoringCase(token, lowerCaseWord);
}

// ---------------------------------------------------------------------------------------
// The file

bool SSimParser::Parse()
{
    try {
        // Loads the first lookahead token. The section methods shown here start with their keyword
        // current and leave the token after their closing mark current.
        Next();
        while (IsIdentifier()) {
            switch (KeywordIndex()) {
            case KeyStates: ParseStates(); break;
            case KeyParameters: ParseParameters(); break;
            case KeyTime: ParseTime(); break;
            case KeyInsignals: ParseInsignals(); break;
            case KeyAnims: ParseAnims(); break;
            case KeyOde: ParseOde(); break;
            case KeyLagrangian: ParseLagrangian(); break;
            // Takes rhs and mass too, which are keywords but belong inside an ode section.
            default: RaiseUnexpected();
            }
        }
        Expect(TokenEnd);
        AddUnitMassRows();
        // Has to wait for the end of the file, since a later section can still add states or mass
        // entries.
        CheckMass();
        return true;
    } catch (Errors error) {
        // Only Errors values are caught. Faults inside an expression arrive here as BadExpression,
        // after CompileEquation has logged their details.
        ReportError(error);
        Cleanup();
        return false;
    }
}

void SSimParser::ParseStates()
{
    ParseValueSection(KeyStates, KindState, declaredStates, initialStates);
}

void SSimParser::ParseParameters()
{
    ParseValueSection(KeyParameters, KindParameter, declaredParams, initialParams);
}

void SSimParser::ParseTime()
{
    ExpectKeyword(KeyTime);
    const std::string name = ParseNewName();
    // Index 0, because the time is a list of one value. A file may have several time sections;
    // their names all read the same value, and timeName keeps the last.
    Declare(name, KindTime, 0);
    timeName = name;
    Expect(Code(';'));
    Next();
}

void SSimParser::ParseInsignals()
{
    ParseEquationSection(KeyInsignals, KindInsignal, declaredInsignals, insignalEquations);
}

void SSimParser::ParseAnims()
{
    ParseEquationSection(KeyAnims, KindAnim, declaredAnims, animEquations);
}

void SSimParser::ParseValueSection(int keyword, SymbolKind kind, std::vector<std::string>& names,
                                   std::vector<double>& values)
{
    ExpectKeyword(keyword);
    for (;;) {
        // At least one entry is required, unlike in the sections with braces. "states a = 1, b;"
        // gives a index 0 and value 1, b index 1 and value 0.
        const std::string name = ParseNewName();
        const double value = tokenKind == Code('=') ? ParseValue() : 0.0;
        // The index is the size before the push, so symbol, name and value stay in step, also when
        // a second section of the same kind continues the list.
        Declare(name, kind, static_cast<int>(names.size()));
        names.push_back(name);
        values.push_back(value);
        if (tokenKind != Code(','))
            break;
        Next();
    }
    Expect(Code(';'));
    Next();
}

void SSimParser::ParseEquationSection(int keyword, SymbolKind kind, std::vector<std::string>& names,
                                      std::vector<std::unique_ptr<Equation>>& equations)
{
    ExpectKeyword(keyword);
    Expect(Code('{'));
    Next();
    while (IsIdentifier()) {
        // The name is checked before its expression is read and declared after it, so an
        // entry cannot use its own name.
        const std::string name = ParseNewName();
        // The section's own kind is the highest allowed, so an entry may use those declared above
        // it. Evaluating in file order therefore finds their values already computed.
        equations.push_back(ParseEquation(kind, name));
        Declare(name, kind, static_cast<int>(names.size()));
        names.push_back(name);
    }
    Expect(Code('}'));
    Next();
}

void SSimParser::ParseOde()
{
    ExpectKeyword(KeyOde);
    Expect(Code('{'));
    Next();
    while (IsIdentifier())
        ParseOdeEntry();
    Expect(Code('}'));
    Next();
}

// Both forms stop at KindInsignal, which keeps anims out of the equations of motion. The states
// named in the brackets must have been declared earlier in the file.
void SSimParser::ParseOdeEntry()
{
    const int keyword = KeywordIndex();
    if (keyword == KeyRhs) {
        Next();
        const int state = ParseStateIndex();
        RefuseDerivedState(state);
        auto equation = ParseEquation(KindInsignal, "rhs[" + declaredStates[state] + "]");
        // A second rhs for the same state replaces the first.
        odeexpl[state] = std::move(equation);
    } else if (keyword == KeyMass) {
        Next();
        const int row = ParseStateIndex();
        RefuseDerivedState(row);
        const int column = ParseStateIndex();
        RefuseDerivedState(column);
        auto equation =
            ParseEquation(KindInsignal, "mass[" + declaredStates[row] + "][" + declaredStates[column] + "]");
        // The key is row, then column, and a repeated position replaces the earlier entry.
        odeimpl[{row, column}] = std::move(equation);
    } else {
        RaiseUnexpected();
    }
}

// ---------------------------------------------------------------------------------------
// Declarations

std::string SSimParser::ParseNewName()
{
    Expect(TokenIdentifier);
    // Thrown while the token still holds the name, so the message quotes it. Declaring the name is
    // left to the caller.
    if (symbols.find(std::string_view(token)) != symbols.end())
        throw AlreadyDeclared;
    // Copied now because Next overwrites the token buffer.
    std::string name = token;
    Next();
    return name;
}

double SSimParser::ParseValue()
{
    Expect(Code('='));
    Next();
    bool negative = false;
    // The sign is a token of its own and only one is taken: "- 2.5" gives -2.5, while "- - 2.5"
    // fails at the second minus.
    if (tokenKind == Code('-')) {
        negative = true;
        Next();
    }
    Expect(TokenNumber);
    const double value = ConvertDecimal(token);
    Next();
    return negative ? -value : value;
}

void SSimParser::Declare(const std::string& name, SymbolKind kind, int index)
{
    symbols[name] = Symbol{kind, index};
}

int SSimParser::ParseStateIndex()
{
    Expect(Code('['));
    Next();
    // Tested separately so that a file ending here is reported as ended, not as having a bad
    // index. Other tokens that are not a state name give NotAStateIndex.
    if (tokenKind == TokenEnd)
        throw UnexpectedEnd;
    const auto symbol = IsIdentifier() ? FindSymbol(token) : std::nullopt;
    if (!symbol || symbol->kind != KindState)
        throw NotAStateIndex;
    Next();
    Expect(Code(']'));
    Next();
    return symbol->index;
}

std::vector<std::string> SSimParser::DeclaredTimeNames() const
{
    // Collects the other time names first and puts timeName at the end.
    std::vector<std::string> names;
    for (const auto& [name, symbol] : symbols)
        if (symbol.kind == KindTime && name != timeName)
            names.push_back(name);
    if (symbols.count(timeName) != 0)
        names.push_back(timeName);
    return names;
}

std::optional<Symbol> SSimParser::FindSymbol(const std::string& name) const
{
    const auto found = symbols.find(name);
    if (found == symbols.end())
        return std::nullopt;
    return found->second;
}

// ---------------------------------------------------------------------------------------
// Expressions

std::unique_ptr<Equation> SSimParser::ParseEquation(SymbolKind highestKind, std::string label)
{
    // Gathers token texts up to the semicolon and hands them on as one expression. Text and label
    // are kept with the equation for later failure messages.
    Expect(Code('='));
    Next();
    std::string text;
    for (;;) {
        switch (tokenKind) {
        case Code(';'): {
            auto equation = CompileEquation(text, highestKind);
            equation->label = std::move(label);
            Next();
            return equation;
        }
        case TokenEnd:
            throw UnexpectedEnd;
        // None of these may occur in an expression, so a forgotten semicolon is noticed at the
        // next entry's bracket or equals sign, or at the closing brace. Refusing the comma also
        // rules out calls with several arguments.
        case Code(','):
        case Code('='):
        case Code('['):
        case Code(']'):
        case Code('{'):
        case Code('}'):
            throw UnexpectedToken;
        default:
            text += token;
            Next();
        }
    }
}

std::unique_ptr<Equation> SSimParser::CompileEquation(const std::string& text, SymbolKind highestKind)
{
    auto equation = std::make_unique<Equation>();
    equation->text = text;
    try {
        equation->interpreter = std::make_unique<FunctionInterpreter>(std::string_view(text));
    } catch (const ParseErrorMsg& error) {
        // Logs the expression and its detailed error before the general message that Parse writes
        // for BadExpression.
        kinovo::LogLine(text);
        ReportExpressionError(error);
        throw BadExpression;
    }
    BindEquation(*equation, highestKind);
    return equation;
}

void SSimParser::BindEquation(Equation& equation, SymbolKind highestKind)
{
    FunctionInterpreter& interpreter = *equation.interpreter;
    const int count = interpreter.VariableCount();
    equation.bindings.reserve(static_cast<std::size_t>(count));
    // bindings[i] belongs to the interpreter's variable i, so the order must be kept. A use of the
    // second state is bound to KindState with index 1.
    for (int i = 0; i < count; ++i) {
        const std::string name = interpreter.VariableName(i);
        const auto symbol = FindSymbol(name);
        if (!symbol) {
            // ReportError quotes the token, which at this point is the semicolon, so the name
            // takes its place.
            CopyIntoToken(name);
            throw Undeclared;
        }
        // Relies on the order of the kinds: time, states, parameters, insignals, anims. An
        // insignal thus cannot read an anim, whose array is null while insignals are evaluated.
        if (symbol->kind > highestKind) {
            CopyIntoToken(name);
            throw NotAllowedHere;
        }
        equation.bindings.push_back(*symbol);
    }
}

void SSimParser::CopyIntoToken(const std::string& text)
{
    // A longer name is cut; the buffer has one more place for the terminator.
    const std::size_t length = std::min<std::size_t>(text.size(), kTokenCapacity);
    std::memcpy(token, text.data(), length);
    token[length] = 0;
}

void SSimParser::CheckMass() const
{
    if (odeimpl.empty())
        return;
    // A row or column without entries is zero for all values, so the matrix could not be solved.
    // With states a and b and only mass[a][a], both the row and the column of b are logged. The
    // loop finishes before throwing, so one run names them all.
    const int n = StateCount();
    std::vector<bool> rowUsed(static_cast<std::size_t>(n)), columnUsed(static_cast<std::size_t>(n));
    for (const auto& entry : odeimpl) {
        rowUsed[static_cast<std::size_t>(entry.first.first)] = true;
        columnUsed[static_cast<std::size_t>(entry.first.second)] = true;
    }
    bool empty = false;
    for (int k = 0; k < n; ++k) {
        const std::string& name = declaredStates[static_cast<std::size_t>(k)];
        if (!rowUsed[static_cast<std::size_t>(k)]) {
            kinovo::LogLine("Row \"" + name + "\" of the mass matrix is empty");
            empty = true;
        }
        if (!columnUsed[static_cast<std::size_t>(k)]) {
            kinovo::LogLine("Column \"" + name + "\" of the mass matrix is empty");
            empty = true;
        }
    }
    if (empty)
        throw SingularMass;
}

// ---------------------------------------------------------------------------------------
// Failure

void SSimParser::ReportError(Errors error) const
{
    // errorLine is positive when RaiseAt has set it; otherwise the prefix is made without a line
    // argument.
    const std::string prefix = errorLine > 0 ? MessagePrefix(200 + error, errorLine) : MessagePrefix(200 + error);
    kinovo::LogLine(prefix + kErrorMessages[error] + " \"" + token + "\"");
}

void SSimParser::RaiseAt(Errors error, int line, const std::string& quoted)
{
    // Serves errors whose place is not the current token: the given text and line replace what the
    // reader stands at.
    CopyIntoToken(quoted);
    errorLine = line;
    throw error;
}

void SSimParser::Cleanup()
{
    // First, because compiledNumbering holds plain pointers to the equations released below.
    UseCompiled(nullptr);
    auto release = [](std::unique_ptr<Equation>& equation, const char* entryMissing,
                      const char* interpreterMissing) {
        if (!equation)
            kinovo::LogLine(entryMissing);
        else if (!equation->interpreter)
            kinovo::LogLine(interpreterMissing);
        equation.reset();
    };
    for (auto& equation : insignalEquations)
        release(equation, "Internal error: Cleaning up insignals",
                "Internal error: Cleaning up insignals interpreter");
    for (auto& equation : animEquations)
        release(equation, "Internal error: Cleaning up anim",
                "Internal error: Cleaning up anim interpreter");
    for (auto& entry : odeexpl)
        release(entry.second, "Internal error: Cleaning up odeexpl",
                "Internal error: Cleaning up odeexpl interpreter");
    for (auto& entry : odeimpl)
        release(entry.second, "Internal error: Cleaning up odeimpl",
                "Internal error: Cleaning up odeimpl interpreter");

    insignalEquations.clear();
    animEquations.clear();
    odeexpl.clear();
    odeimpl.clear();
    symbols.clear();
    declaredStates.clear();
    initialStates.clear();
    declaredParams.clear();
    initialParams.clear();
    declaredInsignals.clear();
    declaredAnims.clear();
    derivedStates.clear();
    hasLagrangian = false;
    // The name in force when a file declares none.
    timeName = "t";
}

// ---------------------------------------------------------------------------------------
// Values

int SSimParser::InitialStates(double* out) const
{
    // The caller provides room for all declared states; the return value is their number.
    std::copy(initialStates.begin(), initialStates.end(), out);
    return static_cast<int>(initialStates.size());
}

int SSimParser::InitialParams(double* out) const
{
    std::copy(initialParams.begin(), initialParams.end(), out);
    return static_cast<int>(initialParams.size());
}

// ---------------------------------------------------------------------------------------
// Evaluation

double SSimParser::EvaluateEquation(Equation& equation, const Values& values, OnFailure onFailure)
{
    // Indexed by SymbolKind; the time is a list of one.
    const double* const sources[] = {&values.t, values.x, values.p, values.u, values.a};
    // Stays negative on success; otherwise it receives the error type, which selects the message.
    int error = -1;
    const double value = EvaluateBound(equation, sources, error);
    if (error < 0)
        return value;
    ReportEvaluationFailure(equation, error, onFailure);
    return FailedValue(onFailure);
}

double SSimParser::FailedValue(OnFailure onFailure)
{
    // Zero lets a run continue with a plausible number, while NaN spreads into whatever is
    // computed from it.
    return onFailure == OnFailure::Zero ? 0.0 : std::numeric_limits<double>::quiet_NaN();
}

void SSimParser::ReportEvaluationFailure(Equation& equation, int errorType, OnFailure onFailure)
{
    // The flag belongs to the equation and serves interpreted and compiled evaluation alike, so a
    // failure at each solver step gives a single log line.
    if (equation.failureReported)
        return;
    equation.failureReported = true;
    kinovo::LogLine(FileName() + ": " + equation.label + " = " + equation.text + ": " +
                    OneLine(std::string(kinovo::ExpressionErrorMessage(errorType))) +
                    (onFailure == OnFailure::Zero ? " The value 0 is used (reported once)."
                                                  : " The value is NaN (reported once)."));
}

void SSimParser::Insig(double t, const double* x, const double* p, double* u)
{
    if (insignalEquations.empty())
        return; // the solver asks for them before every right-hand side
    if (compiled) {
        // u is passed as input and output, since an insignal may read those computed before it.
        compiled->insig(&compiledEnvironment, t, x, p, u, u);
        if (compiledEnvironment.failed)
            ReportCompiledFailures();
        return;
    }
    // values.u points to the array being filled, which gives interpreted insignals the same access
    // to earlier ones. Anims are not available yet, hence the null.
    const Values values{t, x, p, u, nullptr};
    const std::size_t count = insignalEquations.size();
    for (std::size_t i = 0; i < count; ++i)
        u[i] = EvaluateEquation(*insignalEquations[i], values, kInsignalFailure);
}

void SSimParser::Anim(double t, const double* x, const double* p, const double* u, double* a)
{
    if (compiled) {
        compiled->anim(&compiledEnvironment, t, x, p, u, a);
        if (compiledEnvironment.failed)
            ReportCompiledFailures();
        return;
    }
    // The output array is also a source here, so an anim can use the anims above it.
    const Values values{t, x, p, u, a};
    const std::size_t count = animEquations.size();
    for (std::size_t i = 0; i < count; ++i)
        a[i] = EvaluateEquation(*animEquations[i], values, kAnimFailure);
}

void SSimParser::Ode(double t, const double* x, const double* p, const double* u, double* dx)
{
    // States without an rhs entry keep 0. With a mass matrix, dx first holds the right-hand side
    // and Solve turns it into the derivatives.
    std::fill(dx, dx + StateCount(), 0.0);
    if (compiled) {
        compiled->rhs(&compiledEnvironment, t, x, p, u, dx);
        if (!odeimpl.empty()) {
            const std::size_t size = static_cast<std::size_t>(StateCount());
            // Cleared on each call, because only positions with a mass entry are written and the
            // previous solve worked in the same storage.
            massMatrix.assign(size * size, 0.0);
            compiled->mass(&compiledEnvironment, t, x, p, u, massMatrix.data());
        }
        // Comes after both calls, so one pass reports failures of the right-hand side and of the
        // mass matrix.
        if (compiledEnvironment.failed)
            ReportCompiledFailures();
        if (!odeimpl.empty())
            Solve(dx);
        return;
    }
    const Values values{t, x, p, u, nullptr};
    for (auto& [state, equation] : odeexpl)
        dx[state] = EvaluateEquation(*equation, values, kOdeFailure);
    if (!odeimpl.empty())
        SolveWithMass(values, dx);
}

void SSimParser::SolveWithMass(const Values& values, double* dx)
{
    const std::size_t size = static_cast<std::size_t>(StateCount());
    massMatrix.assign(size * size, 0.0);
    // The matrix is stored row by row: with three states, row 1 and column 2 go to 1 * 3 + 2 = 5.
    for (auto& [position, equation] : odeimpl)
        massMatrix[static_cast<std::size_t>(position.first) * size + static_cast<std::size_t>(position.second)] =
            EvaluateEquation(*equation, values, kOdeFailure);
    Solve(dx);
}

void SSimParser::Solve(double* dx)
{
    const int n = StateCount();
    // The work arrays are members, so repeated steps reuse their memory; two threads must
    // therefore not call Ode on one object at the same time.
    rowScale.resize(static_cast<std::size_t>(n));
    pivots.resize(static_cast<std::size_t>(n));
    kinovo::LuDecompose(massMatrix.data(), n, pivots.data(), rowScale.data());
    kinovo::LuBackSubstitute(massMatrix.data(), n, pivots.data(), dx);
}

SSimParser::OrderedEquations SSimParser::EvaluationOrder() const
{
    // Both the source generator and UseCompiled take their order from here, which lets equation
    // numbers in native code match compiledNumbering. The pointers are borrowed and end with
    // Cleanup. Mass positions are already flattened as row * n + column.
    OrderedEquations order;
    for (std::size_t i = 0; i < insignalEquations.size(); ++i)
        order.insignals.emplace_back(static_cast<int>(i), insignalEquations[i].get());
    for (std::size_t i = 0; i < animEquations.size(); ++i)
        order.anims.emplace_back(static_cast<int>(i), animEquations[i].get());
    for (const auto& [state, equation] : odeexpl)
        order.rhs.emplace_back(state, equation.get());
    const int n = StateCount();
    for (const auto& [position, equation] : odeimpl)
        order.mass.emplace_back(position.first * n + position.second, equation.get());
    return order;
}

void SSimParser::UseCompiled(std::shared_ptr<const kinovo::CompiledEquations> native)
{
    compiledNumbering.clear();
    compiledOnFailure.clear();
    if (native) {
        const OrderedEquations order = EvaluationOrder();
        // Fixes the numbering: insignals, anims, rhs, then mass. With 2 insignals, 1 anim and 2
        // rhs entries, the rhs equations are 3 and 4 and the mass entries start at 5.
        const std::pair<const std::vector<std::pair<int, const Equation*>>*, OnFailure> groups[] = {
            {&order.insignals, kInsignalFailure}, {&order.anims, kAnimFailure},
            {&order.rhs, kOdeFailure},            {&order.mass, kOdeFailure}};
        for (const auto& [group, onFailure] : groups) {
            for (const auto& [position, equation] : *group) {
                // EvaluationOrder hands out const pointers, but the equations belong to this
                // object and their failureReported flag has to be written.
                compiledNumbering.push_back(const_cast<Equation*>(equation));
                compiledOnFailure.push_back(onFailure);
            }
        }
    }
    // One slot per equation, with -1 for no failure. Sized before its address is taken below,
    // since assign may move the storage.
    compiledErrors.assign(compiledNumbering.size(), -1);
    compiledEnvironment.helpers = &kinovo::EvaluationHelpers();
    compiledEnvironment.errors = compiledErrors.data();
    compiledEnvironment.failed = 0;
    // Null puts evaluation back on the interpreter.
    compiled = std::move(native);
}

void SSimParser::ReportCompiledFailures()
{
    kinovo::TakeRecordedErrors(compiledEnvironment, compiledErrors.size(), [this](int number, int errorType) {
        // The number recorded by the native code is the position in compiledNumbering, which leads
        // back to the equation and to how its failure is worded.
        const std::size_t i = static_cast<std::size_t>(number);
        ReportEvaluationFailure(*compiledNumbering[i], errorType, compiledOnFailure[i]);
    });
}
