#pragma once
// The native code of an equation file: a shared object made from the C source that
// EquationCodeGenerator writes, loaded with dlopen and checked against what the parsed
// file expects. Its four entry points evaluate the insignals, the anims, the right-hand
// sides and the mass-matrix entries exactly as the interpreter does; the functions of the
// catalogue are the interpreter's own (kinovo_helpers), reached through the environment
// that every call passes. An expression error gives that equation the value of its group
// for a failure (SSimParser::FailedValue: NaN, 0 for the anims), and the error's
// type goes to env->errors[its number] (the entries of equations without one stay as they
// are) with env->failed set: the caller reports them after the call, in the order of the
// numbers, which is the order of evaluation. (A report made during the call would be a
// call the compiler must assume to change any memory, and would keep it from merging the
// equations' common parts.)
//
// The object holds no state of its own, so one loaded object serves any number of
// simulations and threads at once; each caller brings its own environment.

#include "expression/EvaluationHelpers.h"
#include "support/DeclaredWithText.h"

#include <cstddef>
#include <memory>
#include <string>

KINOVO_DECLARED_WITH_TEXT(kEquationEnvironmentText,
struct kinovo_equation_env {
    const struct kinovo_helpers* helpers;
    int* errors;
    int failed;
    unsigned long long calls;
};)

namespace kinovo {

// Raised whenever the generated code or the environment changes shape.
inline constexpr int kCompiledEquationsAbi = 1;

// What a generated object evaluates: the number of equations of each group and of states.
struct CompiledShape {
    int insignals = 0;
    int anims = 0;
    int rhs = 0;
    int mass = 0;
    int states = 0;
    bool operator==(const CompiledShape&) const = default;
};

// Every entry point: env, t, x, p, u, out. `out` receives the group's values at their
// positions (insignals: u, which is also read; anims: a; rhs: dx; mass: the row-major
// n x n matrix). Entries without an equation are not written.
using CompiledEntry = void (*)(kinovo_equation_env* env, double t, const double* x, const double* p,
                               const double* u, double* out);

// The names of the generated object's symbols.
inline constexpr const char* kCompiledAbiSymbol = "kinovo_eq_abi";
inline constexpr const char* kCompiledShapeSymbol = "kinovo_eq_shape";
inline constexpr const char* kCompiledInsigSymbol = "kinovo_eq_insig";
inline constexpr const char* kCompiledAnimSymbol = "kinovo_eq_anim";
inline constexpr const char* kCompiledRhsSymbol = "kinovo_eq_rhs";
inline constexpr const char* kCompiledMassSymbol = "kinovo_eq_mass";

// Hands each expression error that the native code recorded in `env` (room for `count`
// equations) to `take(number, errorType)`, in the order of the numbers, and clears the
// record for the next call.
template <class Take>
void TakeRecordedErrors(kinovo_equation_env& env, std::size_t count, Take&& take)
{
    if (!env.failed)
        return;
    env.failed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (env.errors[i] >= 0) {
            take(static_cast<int>(i), env.errors[i]);
            env.errors[i] = -1;
        }
    }
}

class CompiledEquations {
public:
    // Opens the shared object at `path` (RTLD_NOW | RTLD_LOCAL). Null, with the reason in
    // `error`, when it cannot be opened, lacks an entry point, was made for another
    // version of the environment or evaluates another shape than `expected`.
    static std::shared_ptr<const CompiledEquations> Load(const std::string& path, const CompiledShape& expected,
                                                         std::string& error);
    ~CompiledEquations();
    CompiledEquations(const CompiledEquations&) = delete;
    CompiledEquations& operator=(const CompiledEquations&) = delete;

    CompiledEntry insig = nullptr;
    CompiledEntry anim = nullptr;
    CompiledEntry rhs = nullptr;
    CompiledEntry mass = nullptr;

private:
    CompiledEquations() = default;
    void* handle = nullptr;
};

} // namespace kinovo
