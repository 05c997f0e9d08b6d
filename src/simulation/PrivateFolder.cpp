/*
 * Asks the file system for the kind, owner and mode of folders and files, and makes new folders
 * with mkdir or mkdtemp. EnsurePrivateFolder creates first and examines afterwards, so an existing
 * folder must pass the same checks as a new one. IsPrivateFolder and IsPrivateFile change nothing
 * on disk. A PrivateFolder gets its path from MakeFolder and gives it up in Remove; an empty path
 * marks an object that owns nothing.
 */
#include "simulation/PrivateFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kinovo {

namespace {

// Mode 0755 passes this mask, while 0775 leaves 0020 and is refused.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

bool CheckOwnership(const struct stat& status, std::string& why)
{
    if (status.st_uid != ::geteuid()) {
        why = "it belongs to another user";
        return false;
    }
    if ((status.st_mode & kWritableByOthers) != 0) {
        why = "others may write to it";
        return false;
    }
    return true;
}

// A folder (or a regular file) that is no link, the user's own, writable by no one else.
bool IsPrivateEntry(const std::string& path, bool folder, std::string& why)
{
    // lstat does not follow a symbolic link, so a link is judged as itself and fails the kind test
    // below.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
        why = folder ? "it is no folder" : "it is no regular file";
        return false;
    }
    return CheckOwnership(status, why);
}

// Makes each missing folder of `path` with mode 0700.
bool MakeFolders(const std::string& path, std::string& error)
{
    // For "/a/b" the parts are "/a" and "/a/b"; starting at 1 skips the root slash, and at npos
    // substr yields the whole path. EEXIST counts as success whatever the entry is, so the caller
    // must check the final one.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

bool EnsurePrivateFolder(const std::string& path, std::string& error)
{
    if (path.empty() || path[0] != '/') {
        error = "\"" + path + "\" is no absolute path";
        return false;
    }
    if (!MakeFolders(path, error))
        return false;
    struct stat status {};
    // Needed even after MakeFolders succeeded, since a file or link already at the path also gives
    // EEXIST there.
    if (::lstat(path.c_str(), &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = path + " is no folder";
        return false;
    }
    std::string why;
    if (!CheckOwnership(status, why)) {
        error = path + " is not private: " + why;
        return false;
    }
    // Ours, but readable by others: made before, by someone else's rules.
    if ((status.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool IsPrivateFolder(const std::string& path, std::string& why)
{
    return IsPrivateEntry(path, true, why);
}

bool IsPrivateFile(const std::string& path, std::string& why)
{
    return IsPrivateEntry(path, false, why);
}

std::string UserCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return cache;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        // Without a usable HOME the password database decides, and /tmp stands in when it has no
        // entry for the user.
        const struct passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : "/tmp";
    }
    return std::string(home) + "/.cache";
}


std::optional<PrivateFolder> PrivateFolder::Create(const std::string& purpose, std::string& error)
{
    const char* base = std::getenv("TMPDIR");
    return MakeFolder(std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kinovo-" + purpose + "-XXXXXX",
                      error);
}

std::optional<PrivateFolder> PrivateFolder::CreateIn(const std::string& parent, const std::string& purpose,
                                                     std::string& error)
{
    return MakeFolder(parent + "/.kinovo-" + purpose + "-XXXXXX", error);
}

// Takes the name by value because mkdtemp overwrites the X characters in the buffer itself.
std::optional<PrivateFolder> PrivateFolder::MakeFolder(std::string name, std::string& error)
{
    // mkdtemp makes the folder with mode 0700 whatever the umask allows more of.
    if (::mkdtemp(name.data()) == nullptr) {
        error = "cannot make a private folder in " + name.substr(0, name.rfind('/')) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return PrivateFolder(std::move(name));
}

// A moved-from string need not be empty, so exchange clears it; otherwise both destructors could
// remove the same folder.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path(std::exchange(other.path, std::string()))
{
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept
{
    // Without this test, self-assignment would delete the object's own folder.
    if (this != &other) {
        Remove();
        path = std::exchange(other.path, std::string());
    }
    return *this;
}

PrivateFolder::~PrivateFolder()
{
    Remove();
}

void PrivateFolder::Remove()
{
    if (!path.empty()) {
        // The error_code form reports file system failures without throwing, which matters because
        // the destructor and the noexcept assignment call this. What cannot be removed stays on
        // disk.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        path.clear();
    }
}

} // namespace kinovo
