#pragma once
// Whether a project may load the compiled model library it names. Loading a library runs
// its native code, and a project file may have come from anywhere, so the first time a
// project is to load a library the user is asked (DocumentHost::ConfirmLibraryLoad). The
// answer is kept in the settings for that library's path and content (SHA-256), so a
// rebuilt or replaced library is asked about again. A library the user loads himself
// (Load Simulation, Reload Simulation) counts as allowed. Equation files are only parsed
// and need no question.

#include <string>

class DocumentHost;
class SettingsStore;

namespace kinovo {

// The settings section that holds the answers, one value per library path.
inline constexpr const char* libraryAnswersSection = "ModelLibraries";

// "This project runs the compiled model library '<path>'. Load it?"
std::string LibraryLoadQuestion(const std::string& path);

// True for the file kinds whose loading runs native code: the extensions "so" and "dll"
// and the functional mock-up units, "fmu" (compared case-sensitively, as the simulation
// kinds are chosen). The answer for an FMU is kept with the archive's SHA-256.
bool IsModelLibraryExtension(const std::string& extension);
bool IsModelLibrary(const std::string& path);

// True when the project may load the model library at `path`: the remembered answer for
// this path and content, else the host's answer, which is then remembered. A file whose
// content cannot be read is let through without a question (loading it fails anyway).
bool MayProjectLoadLibrary(const std::string& path, DocumentHost& host);

// Remembers that the user loaded the library at `path` as it is now.
void RememberLibraryAllowed(const std::string& path, SettingsStore& settings);

} // namespace kinovo
