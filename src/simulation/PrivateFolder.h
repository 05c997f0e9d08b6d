#pragma once
// Folders that hold native code Kinovo loads: only the user may write into them, or
// someone else could put code there that runs as the user.
//
// PrivateFolder: a folder only this user can enter (mode 0700, made by mkdtemp under
// $TMPDIR or /tmp), removed with everything in it when the object goes. Native code that
// Kinovo loads from a copy (an unpacked FMU, a copied model library) lives in one, so no
// other user can swap the file between its writing and its loading.
//
// A folder that lasts (the cache of compiled equations) is made with mode 0700 by
// EnsurePrivateFolder; one that exists is used only when it is a real folder (no link)
// owned by the user and writable by no one else, and a file in it is loaded only when it
// is a regular file owned by the user and writable by no one else.

#include <optional>
#include <string>

namespace kinovo {

class PrivateFolder {
public:
    // A fresh folder named <tmp>/kinovo-<purpose>-XXXXXX; nothing when none can be made
    // (`error` says why).
    static std::optional<PrivateFolder> Create(const std::string& purpose, std::string& error);
    // The same made in `parent` as the hidden <parent>/.kinovo-<purpose>-XXXXXX: for files
    // that end up beside it (on its file system, not in a temporary one).
    static std::optional<PrivateFolder> CreateIn(const std::string& parent, const std::string& purpose,
                                                 std::string& error);

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& Path() const { return path; }

private:
    explicit PrivateFolder(std::string path) : path(std::move(path)) {}
    // mkdtemp of `name` (ending in XXXXXX).
    static std::optional<PrivateFolder> MakeFolder(std::string name, std::string& error);
    void Remove();

    std::string path;
};

// Makes `path` (and missing parents, each 0700) or checks the one that exists; false
// with the reason in `error` when it is not private or cannot be made.
bool EnsurePrivateFolder(const std::string& path, std::string& error);

// Whether `path` is a folder that EnsurePrivateFolder would accept as it is.
bool IsPrivateFolder(const std::string& path, std::string& why);

// Whether `path` may be loaded as native code, with the reason in `why` when not.
bool IsPrivateFile(const std::string& path, std::string& why);

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string UserCacheFolder();

} // namespace kinovo
