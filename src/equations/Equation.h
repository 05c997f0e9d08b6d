#pragma once
// One compiled expression of an equation file together with the value source of each of
// its variables.

#include <memory>
#include <string>
#include <vector>

class FunctionInterpreter;

// What a declared name of an equation file stands for; the order is the order in which
// the contexts may use them (an expression may only use kinds up to a limit).
enum SymbolKind : int {
    KindTime = 0,
    KindState = 1,
    KindParameter = 2,
    KindInsignal = 3,
    KindAnim = 4,
};

// A declared name: its kind and its position in the list of that kind (0 for the time).
struct Symbol {
    SymbolKind kind;
    int index;
};

struct Equation {
    Equation();
    ~Equation();
    Equation(const Equation&) = delete;
    Equation& operator=(const Equation&) = delete;

    // An independent equation as parsing made it: its own interpreter (same variable
    // numbering, so the same bindings), the same label and text, nothing reported yet.
    // Only reads this one, which may evaluate on another thread meanwhile.
    std::unique_ptr<Equation> Copy() const;

    std::unique_ptr<FunctionInterpreter> interpreter;
    // One entry per interpreter variable, in the interpreter's numbering.
    std::vector<Symbol> bindings;

    // For the one log line written when the equation first fails to evaluate.
    std::string label;   // "rhs[x]", "mass[x][y]", or the insignal's or anim's name
    std::string text;    // the expression text as compiled
    bool failureReported = false;
};

// The value of `equation` with each variable read from `sources` by its binding (indexed
// by SymbolKind; the time is a list of one). An expression error gives 0 and the error's
// type in `error`; otherwise `error` is left as it is. Writes the interpreter's values, so
// one equation evaluates on one thread at a time.
double EvaluateBound(const Equation& equation, const double* const sources[5], int& error);
