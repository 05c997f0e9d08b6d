#include "document/AtomicFile.h"

#include "support/RemoveOnSignal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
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

// The file that takes the new content until it replaces the target. Where the file
// system allows, it has no name at all (O_TMPFILE) and the writers reach it through
// /proc/self/fd, so that even a process killed outright leaves nothing behind; it is
// given a name only for the moment of the rename. Elsewhere it is a hidden file beside
// the target, removed if a signal ends the process while it exists.
class PartialFile {
public:
    PartialFile(std::filesystem::path folder, std::filesystem::path target)
        : folder(std::move(folder)), target(std::move(target))
    {
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() { Discard(); }

    // Makes the file with `mode`; false with errno set when none can be made.
    bool Create(mode_t mode, bool allowUnnamed)
    {
        if (allowUnnamed && CreateUnnamed(mode)) {
            return true;
        }
        std::string pattern = HiddenPattern();
        fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            return false;
        }
        hiddenPath = pattern;
        cleanup = std::make_unique<RemoveOnSignal>(hiddenPath);
        ::fchmod(fd, mode);
        writerPath = hiddenPath;
        return true;
    }

    // The path the writers open.
    const std::string& WriterPath() const { return writerPath; }

    bool Sync() { return ::fsync(fd) == 0; }

    // Puts the content in the target's place; false with errno set.
    bool Commit()
    {
        if (hiddenPath.empty() && !NameUnnamed()) {
            return false;
        }
        if (::rename(hiddenPath.c_str(), target.c_str()) != 0) {
            return false;
        }
        hiddenPath.clear();
        Discard();
        return true;
    }

    void Discard()
    {
        if (!hiddenPath.empty()) {
            ::unlink(hiddenPath.c_str());
            hiddenPath.clear();
        }
        cleanup.reset();
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

private:
    std::string HiddenPattern() const { return (folder / ("." + target.filename().string() + ".XXXXXX")).string(); }

    bool CreateUnnamed(mode_t mode)
    {
#ifdef O_TMPFILE
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd < 0) {
            return false;
        }
        // The writers need /proc to reach the file; without it, fall back to a name.
        writerPath = "/proc/self/fd/" + std::to_string(fd);
        struct stat byPath {};
        struct stat byDescriptor {};
        if (::stat(writerPath.c_str(), &byPath) != 0 || ::fstat(fd, &byDescriptor) != 0 ||
            byPath.st_ino != byDescriptor.st_ino || byPath.st_dev != byDescriptor.st_dev) {
            ::close(fd);
            fd = -1;
            return false;
        }
        ::fchmod(fd, mode);
        return true;
#else
        (void)mode;
        return false;
#endif
    }

    // Links the unnamed file under a fresh hidden name (linkat cannot replace a file).
    bool NameUnnamed()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = HiddenPattern();
            const int probe = ::mkstemp(name.data());  // reserves a fresh name ...
            if (probe < 0) {
                return false;
            }
            ::close(probe);
            ::unlink(name.c_str());  // ... which the link then takes
            cleanup = std::make_unique<RemoveOnSignal>(name);
            if (::linkat(AT_FDCWD, writerPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                hiddenPath = name;
                return true;
            }
            cleanup.reset();
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    std::filesystem::path folder;
    std::filesystem::path target;
    int fd = -1;
    std::string writerPath;
    std::string hiddenPath;
    std::unique_ptr<RemoveOnSignal> cleanup;
};

bool ReplaceResolvedFile(const std::string& shownPath, const std::string& path,
                         const std::function<bool(const std::string& tempPath)>& writeTo, std::string& error,
                         bool allowUnnamed)
{
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    PartialFile partial(folder, target);
    if (!partial.Create(ModeForReplacement(path), allowUnnamed)) {
        error = SystemError("cannot create a file in '" + folder.string() + "'", errno);
        return false;
    }
    auto fail = [&](const std::string& message) {
        partial.Discard();
        error = message;
        return false;
    };
    if (!writeTo(partial.WriterPath())) {
        return fail(error.empty() ? "cannot write '" + shownPath + "'" : error);
    }
    if (!partial.Sync()) {
        return fail(SystemError("cannot flush '" + shownPath + "' to the disk", errno));
    }
    if (!partial.Commit()) {
        return fail(SystemError("cannot replace '" + shownPath + "'", errno));
    }
    SyncPath(folder.string(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool Replace(const std::string& path, const std::function<bool(const std::string& tempPath)>& writeTo,
             std::string& error, bool allowUnnamed)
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
    return ReplaceResolvedFile(path, target.path, writeTo, error, allowUnnamed);
}

} // namespace

bool ReplaceFileAtomically(const std::string& path, const std::function<bool(const std::string& tempPath)>& writeTo,
                           std::string& error)
{
    return Replace(path, writeTo, error, false);
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string& error)
{
    return Replace(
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
        error, true);
}

} // namespace kinovo
