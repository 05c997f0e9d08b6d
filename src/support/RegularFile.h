#pragma once
// Every input file is checked to be a regular file before it is opened: opening a pipe
// waits for a writer that may never come, and a device such as /dev/zero never ends.

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace kinovo {

// Empty when `path` names a regular file (links followed); otherwise why it is none,
// as a short text ("No such file or directory", "Is a directory", "a pipe, not a
// regular file", ...).
inline std::string NotRegularFileReason(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (S_ISREG(info.st_mode)) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return std::strerror(EISDIR);
    }
    if (S_ISFIFO(info.st_mode)) {
        return "a pipe, not a regular file";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "a device, not a regular file";
    }
    return "not a regular file";
}

} // namespace kinovo
