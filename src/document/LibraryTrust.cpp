#include "document/LibraryTrust.h"

#include "document/DocumentHost.h"
#include "document/ProjectPaths.h"
#include "simulation/Sha256.h"
#include "document/SettingsStore.h"

#include <optional>

namespace kinovo {

namespace {

// One value per path, "yes <content hash> <path>" or "no <content hash> <path>". The
// setting's name is the hash of the path, which any settings format can hold.
std::string AnswerName(const std::string& path)
{
    return Sha256::HexOf(path);
}

std::string AnswerValue(bool allowed, const std::string& contentHash, const std::string& path)
{
    return std::string(allowed ? "yes " : "no ") + contentHash + " " + path;
}

// The remembered answer for this path and content; nothing when there is none.
std::optional<bool> RememberedAnswer(const SettingsStore& settings, const std::string& path,
                                     const std::string& contentHash)
{
    const std::optional<std::string> stored = settings.Read(libraryAnswersSection, AnswerName(path));
    if (!stored) {
        return std::nullopt;
    }
    for (bool allowed : {true, false}) {
        if (*stored == AnswerValue(allowed, contentHash, path)) {
            return allowed;
        }
    }
    return std::nullopt;  // another content (or a damaged value): ask again
}

} // namespace

std::string LibraryLoadQuestion(const std::string& path)
{
    return "This project runs the compiled model library '" + path + "'. Load it?";
}

bool IsModelLibraryExtension(const std::string& extension)
{
    return extension == "so" || extension == "dll" || extension == "fmu";
}

bool IsModelLibrary(const std::string& path)
{
    return IsModelLibraryExtension(FileExtension(path));
}

bool MayProjectLoadLibrary(const std::string& path, DocumentHost& host)
{
    const std::optional<std::string> contentHash = Sha256OfFile(path);
    if (!contentHash) {
        return true;
    }
    SettingsStore& settings = host.Settings();
    if (const std::optional<bool> remembered = RememberedAnswer(settings, path, *contentHash)) {
        return *remembered;
    }
    const bool allowed = host.ConfirmLibraryLoad(path);
    settings.Write(libraryAnswersSection, AnswerName(path), AnswerValue(allowed, *contentHash, path));
    return allowed;
}

void RememberLibraryAllowed(const std::string& path, SettingsStore& settings)
{
    if (const std::optional<std::string> contentHash = Sha256OfFile(path)) {
        settings.Write(libraryAnswersSection, AnswerName(path), AnswerValue(true, *contentHash, path));
    }
}

} // namespace kinovo
