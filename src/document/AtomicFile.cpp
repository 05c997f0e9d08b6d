#include "document/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kinovo {
namespace {

std::string SystemError(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

// Permissions for the new file: those of the file it replaces, else what a plain create
// would give under the current umask.
mode_t ModeForReplacement(const std::string& path)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Where the new content must go. A link is followed, so that saving through it replaces
// the file it points at and the link stays. A target that exists but is no regular file
// (a terminal, a pipe, /dev/stdout) cannot be replaced by renaming: it is written in place.
struct SaveTarget {
    std::string path;
    bool inPlace = false;
};

// The file a chain of links ends at when that file does not exist yet; `path` itself when
// it is no link. Link loops give up after as many hops as the system allows.
std::string DanglingLinkTarget(const std::string& path)
{
    std::filesystem::path current(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            break;
        }
        std::error_code failed;
        const std::filesystem::path next = std::filesystem::read_symlink(current, failed);
        if (failed) {
            break;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

SaveTarget ResolveSaveTarget(const std::string& path)
{
    struct stat followed {};
    if (::stat(path.c_str(), &followed) == 0) {
        if (!S_ISREG(followed.st_mode)) {
            return {path, true};
        }
        std::error_code ignored;
        const std::filesystem::path real = std::filesystem::canonical(path, ignored);
        return {ignored ? path : real.string(), false};
    }
    return {DanglingLinkTarget(path), false};
}

bool ReplaceResolvedFile(const std::string& shownPath, const std::string& path,
                         const std::function<bool(const std::string& tempPath)>& writeTo, std::string& error)
{
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = SystemError("cannot create a file in '" + folder.string() + "'", errno);
        return false;
    }
    const std::string tempPath = pattern;
    ::fchmod(fd, ModeForReplacement(path));
    ::close(fd);

    auto fail = [&](const std::string& message) {
        ::unlink(tempPath.c_str());
        error = message;
        return false;
    };
    if (!writeTo(tempPath)) {
        return fail(error.empty() ? "cannot write '" + shownPath + "'" : error);
    }
    if (!SyncPath(tempPath, O_RDONLY)) {
        return fail(SystemError("cannot flush '" + shownPath + "' to the disk", errno));
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        return fail(SystemError("cannot replace '" + shownPath + "'", errno));
    }
    SyncPath(folder.string(), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace

bool ReplaceFileAtomically(const std::string& path, const std::function<bool(const std::string& tempPath)>& writeTo,
                           std::string& error)
{
    const SaveTarget target = ResolveSaveTarget(path);
    if (target.inPlace) {
        if (writeTo(target.path)) {
            return true;
        }
        if (error.empty()) {
            error = "cannot write '" + path + "'";
        }
        return false;
    }
    return ReplaceResolvedFile(path, target.path, writeTo, error);
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string& error)
{
    return ReplaceFileAtomically(
        path,
        [&](const std::string& tempPath) {
            std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
            if (!out) {
                error = SystemError("cannot open '" + path + "' for writing", errno);
                return false;
            }
            const bool wrote = write(out);
            out.flush();
            const bool written = wrote && static_cast<bool>(out);
            out.close();
            if (!written || out.fail()) {
                error = "cannot write '" + path + "' (disk full or file too large?)";
                return false;
            }
            return true;
        },
        error);
}

} // namespace kinovo
