#pragma once
// Reader of equation files (extension "dyn"): the time variable, states and parameters
// with their initial values, insignals and anims computed from them, and the ode section
// with the right-hand sides and an optional mass matrix (M * dx/dt = f).
//
// Parse checks every declaration and compiles every expression, binding each of its
// variables to a declared name. The first error is reported as one log line
//     file(line) : error 2xx: <message> "<token>"
// and ends the parse, leaving every table empty. After a successful parse the evaluation
// operations compute insignals, anims and state derivatives from the compiled equations.
//
// One object is not safe for use from two threads at once: evaluation writes the
// variable values into the shared interpreters (SSimulationDyn keeps its callers apart).
// A Copy shares nothing with its original, so the two may evaluate side by side.

#include "equations/CompiledEquations.h"
#include "equations/Equation.h"
#include "equations/LagrangianSection.h"
#include "geometry/GenericParser.h"

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SSimParser : public GenericParser {
public:
    // The value of each error is its code minus 200 in the message line.
    enum Errors : int {
        TokenTooLong = 0,
        UnknownToken = 1,
        UnexpectedToken = 2,
        UnexpectedEnd = 3,
        AlreadyDeclared = 4,
        BadExpression = 5,
        Undeclared = 6,
        NotAllowedHere = 7,
        NotAStateIndex = 8,
        SingularMass = 9,
        VelocityNotAState = 10,
        UsedTwice = 11,
        MissingKinetic = 12,
        CannotDifferentiate = 13,
        ForceNotOnCoordinate = 14,
        DerivedStateEntry = 15,
        NotAllowedInEnergy = 16,
    };

    static constexpr int kTokenCapacity = 1023;

    SSimParser(std::istream& stream, std::string fileName);
    ~SSimParser() override;

    // Reads the whole file; false after the error line has been written.
    bool Parse();

    // An independent parser holding what a successful Parse of the same text gives:
    // the declarations, initial values and a copy of every compiled equation. It has
    // nothing left to read. Only reads this parser, which may evaluate on another thread
    // meanwhile; raises ParseErrorMsg (error 4) when memory runs out.
    std::unique_ptr<SSimParser> Copy() const;

    std::vector<std::string> DeclaredStates() const { return declaredStates; }
    std::vector<std::string> DeclaredParams() const { return declaredParams; }
    std::vector<std::string> DeclaredInsignals() const { return declaredInsignals; }
    std::vector<std::string> DeclaredAnims() const { return declaredAnims; }
    std::string TimeName() const { return timeName; }

    // Copy the initial state / default parameter values in declaration order into `out`
    // (which must hold as many values); return the count.
    int InitialStates(double* out) const;
    int InitialParams(double* out) const;

    // The declaration of `name`, if there is one.
    std::optional<Symbol> FindSymbol(const std::string& name) const;

    int StateCount() const { return static_cast<int>(declaredStates.size()); }
    bool HasMassMatrix() const { return !odeimpl.empty(); }

    // The compiled equations, for writing the file out again (EquationFilePrinter).
    const std::vector<std::unique_ptr<Equation>>& InsignalEquations() const { return insignalEquations; }
    const std::vector<std::unique_ptr<Equation>>& AnimEquations() const { return animEquations; }
    const std::map<int, std::unique_ptr<Equation>>& RightHandSides() const { return odeexpl; }
    const std::map<std::pair<int, int>, std::unique_ptr<Equation>>& MassEntries() const { return odeimpl; }
    // Every declared name of the time, the one that is TimeName last.
    std::vector<std::string> DeclaredTimeNames() const;

    // Evaluation over the compiled equations. x holds the states, p the parameters, u the
    // insignals and a the anims, each in declaration order. An expression error during
    // evaluation gives 0 for that entry; the first one of each equation is logged.
    //
    // u[i] for every insignal, in order; u is also read, so an insignal sees the ones
    // before it from this same call.
    void Insig(double t, const double* x, const double* p, double* u);
    // a[i] for every anim, in order, from the caller's u and the anims before it.
    void Anim(double t, const double* x, const double* p, const double* u, double* a);
    // dx/dt for every state: the right-hand sides, solved with the mass matrix if the
    // file gives one.
    void Ode(double t, const double* x, const double* p, const double* u, double* dx);

    // What an equation whose evaluation fails gives: the derivatives, mass entries and
    // input signals a NaN, which the solver answers with a smaller step (and a run that
    // cannot avoid it stops); the animation variables 0, which only pose the geometry.
    enum class OnFailure { NotANumber, Zero };
    static double FailedValue(OnFailure onFailure);
    static constexpr OnFailure kInsignalFailure = OnFailure::NotANumber;
    static constexpr OnFailure kAnimFailure = OnFailure::Zero;
    static constexpr OnFailure kOdeFailure = OnFailure::NotANumber; // right-hand sides and mass entries

    // The compiled equations in the order evaluation runs them, each with the position its
    // value goes to (u, a or dx; row * StateCount() + column for the mass matrix).
    struct OrderedEquations {
        std::vector<std::pair<int, const Equation*>> insignals;
        std::vector<std::pair<int, const Equation*>> anims;
        std::vector<std::pair<int, const Equation*>> rhs;
        std::vector<std::pair<int, const Equation*>> mass;
    };
    OrderedEquations EvaluationOrder() const;

    // Native code of these equations (made from EvaluationOrder's equations, checked
    // equal to them), which the evaluation runs instead of the interpreter from the next
    // call on; null goes back to the interpreter. Not while another thread evaluates.
    void UseCompiled(std::shared_ptr<const kinovo::CompiledEquations> compiled);
    bool UsesCompiled() const { return compiled != nullptr; }
    // The evaluations the native code has made: the count it keeps itself.
    unsigned long long CompiledCalls() const { return compiledEnvironment.calls; }

private:
    SSimParser(const SSimParser& finished);

    struct Values {
        double t;
        const double* x;
        const double* p;
        const double* u;
        const double* a;
    };

    void Next();
    [[noreturn]] void RaiseUnexpected() const;
    void Expect(int kind) const;
    void ExpectKeyword(int keyword);
    int KeywordIndex() const;
    // Whether the current token is an identifier that spells the word, in any case.
    bool TokenIsWord(const char* lowerCaseWord) const;
    bool IsIdentifier() const { return tokenKind == TokenIdentifier; }

    void ParseStates();
    void ParseParameters();
    void ParseTime();
    void ParseInsignals();
    void ParseAnims();
    void ParseOde();
    void ParseOdeEntry();

    // The lagrangian section (LagrangianSection.cpp): its entries are read, then the
    // Euler-Lagrange equations derived from them go into odeexpl and odeimpl.
    void ParseLagrangian();
    void ParseLagrangianEntry(LagrangianSection& section);
    void ParseVelocityEntry(LagrangianSection& section);
    void ParseForceEntry(LagrangianSection& section);
    LagrangianSection::Energy ParseEnergy(const char* word);
    void CheckLagrangian(const LagrangianSection& section);
    void InstallLagrangeEquations(const LagrangianSection& section);
    void CheckMassAtInitialState(const LagrangianSection& section);
    // An rhs or mass entry that names a coordinate or velocity is refused.
    void RefuseDerivedState(int state);
    // After the file: every other state without a row of the mass matrix gets a 1 on
    // the diagonal, since the derived equations carry a mass matrix.
    void AddUnitMassRows();
    // Raises `error` reported for `line`, quoting `quoted`.
    [[noreturn]] void RaiseAt(Errors error, int line, const std::string& quoted);

    // Reads the name of a new declaration (the current token) and steps past it.
    std::string ParseNewName();
    // "=" [ "-" ] number
    double ParseValue();
    // keyword name [ "=" value ] { "," name [ "=" value ] } ";"
    void ParseValueSection(int keyword, SymbolKind kind, std::vector<std::string>& names,
                           std::vector<double>& values);
    // keyword "{" { name "=" expression ";" } "}"
    void ParseEquationSection(int keyword, SymbolKind kind, std::vector<std::string>& names,
                              std::vector<std::unique_ptr<Equation>>& equations);
    void Declare(const std::string& name, SymbolKind kind, int index);
    // "[" state "]", returning the state's index.
    int ParseStateIndex();
    std::unique_ptr<Equation> ParseEquation(SymbolKind highestKind, std::string label);
    std::unique_ptr<Equation> CompileEquation(const std::string& text, SymbolKind highestKind);
    // Binds every variable of the equation's interpreter to its declaration.
    void BindEquation(Equation& equation, SymbolKind highestKind);
    void CheckMass() const;
    void ReportError(Errors error) const;
    void Cleanup();

    void CopyIntoToken(const std::string& text);

    double EvaluateEquation(Equation& equation, const Values& values, OnFailure onFailure);
    void ReportEvaluationFailure(Equation& equation, int errorType, OnFailure onFailure);
    // The mass matrix's entries into massMatrix (all others 0), then the solve.
    void SolveWithMass(const Values& values, double* dx);
    void Solve(double* dx);
    // Reports the expression errors the native code recorded in its last call.
    void ReportCompiledFailures();

    char token[kTokenCapacity + 1];
    int tokenKind = TokenUnknown;

    std::map<std::string, Symbol, std::less<>> symbols;
    std::string timeName = "t";
    std::vector<std::string> declaredStates;
    std::vector<double> initialStates;
    std::vector<std::string> declaredParams;
    std::vector<double> initialParams;
    std::vector<std::string> declaredInsignals;
    std::vector<std::unique_ptr<Equation>> insignalEquations;
    std::vector<std::string> declaredAnims;
    std::vector<std::unique_ptr<Equation>> animEquations;
    std::map<int, std::unique_ptr<Equation>> odeexpl;
    std::map<std::pair<int, int>, std::unique_ptr<Equation>> odeimpl;
    // Which states the lagrangian section derives; empty without one.
    std::vector<bool> derivedStates;
    bool hasLagrangian = false;
    // The line an error is reported for when it is not the current one (0: current).
    int errorLine = 0;

    // Working storage of the mass-matrix solve, kept between calls so that the
    // right-hand side allocates nothing.
    std::vector<double> massMatrix;
    std::vector<double> rowScale;
    std::vector<int> pivots;

    std::shared_ptr<const kinovo::CompiledEquations> compiled;
    kinovo_equation_env compiledEnvironment{};
    // The equations in the numbering of the native code (EvaluationOrder, group by group),
    // and the error each recorded (-1: none).
    std::vector<Equation*> compiledNumbering;
    std::vector<OnFailure> compiledOnFailure;
    std::vector<int> compiledErrors;
};
