/*
 * Gives a test its own temporary folder and whole-file access, and runs a function in a forked
 * child whose user and file-size limit can be changed first. Those changes end with the child;
 * only its exit status comes back.
 */
#include "TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kinovo::test {

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kinovo-doc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path = pattern;
    // mkdtemp gives access to the owner only; a child that has given up root must get in as well.
    std::filesystem::permissions(path, std::filesystem::perms::all);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Without owner rights, which a test may have removed, the folder could not be emptied.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

int RunInChild(const std::function<int()>& body, bool unprivileged, std::uint64_t fileSizeLimit)
{
    const pid_t child = ::fork();
    // Exit codes 99 and 98 mark a failed setup, as opposed to a result of body.
    if (child == 0) {
        if (unprivileged && ::geteuid() == 0) {
            // The group goes first, since after setuid the right to change it is gone.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(99);
            }
        }
        if (fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            limit.rlim_cur = fileSizeLimit;
            limit.rlim_max = fileSizeLimit;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(98);
            }
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int EntryCount(const std::string& folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

} // namespace kinovo::test
