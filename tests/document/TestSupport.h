#pragma once
// Helpers shared by the document tests: scratch folders, whole-file reads, and running a
// piece of code in a child process (unprivileged, or with a file-size limit) so that a
// failing save can be provoked without touching the test process itself.

#include <cstdint>
#include <functional>
#include <string>

namespace kinovo::test {

// A fresh empty folder, removed again by the destructor.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);

// Runs `body` in a child process and returns its exit status (-1 when it did not exit
// normally). With `unprivileged` the child gives up root first, so that file permissions
// apply to it. With `fileSizeLimit` > 0 the child cannot write files beyond that many
// bytes (SIGXFSZ ignored, so writes fail with EFBIG as on a full disk).
int RunInChild(const std::function<int()>& body, bool unprivileged, std::uint64_t fileSizeLimit);

// The number of entries in a folder.
int EntryCount(const std::string& folder);

} // namespace kinovo::test
