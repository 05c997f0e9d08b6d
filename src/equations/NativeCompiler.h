#pragma once
// The system's C compiler, run as a program: its version line and the compile of one C
// file into a shared object. It only runs the program and reports; what is compiled and
// where the result goes is the caller's business. The program is started with an
// argument list (never through a shell) and found on PATH like any command.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace kinovo {

// The compiler to run: `configured` when given, else $KINOVO_CC, else "cc".
std::string ChosenCompiler(const std::string& configured);

// The flags of every compile: IEEE arithmetic as the interpreter does it, nothing
// replaced by the compiler's own idea of a function.
const std::vector<std::string>& NativeCompileFlags();

// The first line `compiler --version` prints; nothing, with the reason, when it cannot be
// run or fails. Remembered per compiler for the life of the process.
std::optional<std::string> CompilerVersionLine(const std::string& compiler, std::string& error);

// Compiles `source` into the shared object `output`; false with the reason (the
// compiler's first error line, or why it could not run). `cancel`, when set, stops the
// compiler and fails.
bool CompileSharedObject(const std::string& compiler, const std::string& source, const std::string& output,
                         std::string& error, const std::atomic<bool>* cancel = nullptr);

} // namespace kinovo
