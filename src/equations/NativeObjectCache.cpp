/*
 * Keeps compiled objects as files named by key in one folder and limits their total size. A build
 * starts with MakeScratchFolder, ends with Store, which renames the object into place and calls
 * Trim, and leaves the scratch folder to RemoveScratchFolder. The modification time of an entry
 * serves as its time of last use: Find refreshes it and Trim sorts by it.
 */
#include "equations/NativeObjectCache.h"

#include "simulation/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kinovo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryEnding = ".so";
constexpr const char* kScratchPrefix = "build-";

bool IsEntryName(const std::string& name)
{
    // The length test comes first, since size() - 3 would wrap around for shorter names. It also
    // turns away a bare ".so".
    return name.size() > 3 && name.compare(name.size() - 3, 3, kEntryEnding) == 0 && name.find(kScratchPrefix) != 0;
}

} // namespace

NativeObjectCache::NativeObjectCache(std::string folder, std::uintmax_t limit)
    : folder(folder.empty() ? UserCacheFolder() + "/kinovo/equations" : std::move(folder)), limit(limit)
{
}

std::string NativeObjectCache::PathOf(const std::string& key) const
{
    return folder + "/" + key + kEntryEnding;
}

std::optional<std::string> NativeObjectCache::Find(const std::string& key) const
{
    // The reason is dropped: an entry refused by the checks looks like a missing one, and the
    // caller builds it anew.
    std::string why;
    const std::string path = PathOf(key);
    if (!IsPrivateFolder(folder, why) || !IsPrivateFile(path, why))
        return std::nullopt;
    // The time of last use; a cache that cannot be written is still read.
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    return path;
}

std::optional<std::string> NativeObjectCache::MakeScratchFolder(std::string& error) const
{
    if (!EnsurePrivateFolder(folder, error))
        return std::nullopt;
    // Lies inside the cache folder so that the later rename stays within one file system, which
    // rename requires. mkdtemp replaces the six X in place, so pattern then holds the real name.
    std::string pattern = folder + "/" + kScratchPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return pattern;
}

bool NativeObjectCache::Store(const std::string& built, const std::string& key, std::string& error) const
{
    // Only the user may write the object, whatever the umask made of it.
    if (::chmod(built.c_str(), 0700) != 0 || std::rename(built.c_str(), PathOf(key).c_str()) != 0) {
        error = PathOf(key) + ": " + std::strerror(errno);
        return false;
    }
    // Runs after the rename, so the new entry counts towards the limit too.
    Trim();
    return true;
}

void NativeObjectCache::RemoveScratchFolder(const std::string& scratch)
{
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

void NativeObjectCache::Trim() const
{
    // A snapshot of one entry, taken so that sorting does not ask the file system again.
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code status;
        const fs::file_time_type used = fs::last_write_time(it->path(), status);
        if (status)
            continue; // removed meanwhile by another process
        if (name.rfind(kScratchPrefix, 0) == 0) {
            // A younger scratch folder may belong to a build still running in another process, so
            // it is left alone.
            if (now - used > std::chrono::hours(24))
                RemoveScratchFolder(it->path().string());
            continue;
        }
        if (!IsEntryName(name) || !it->is_regular_file(status))
            continue;
        const std::uintmax_t size = fs::file_size(it->path(), status);
        if (status)
            continue;
        entries.push_back({it->path(), used, size});
        total += size;
    }
    // Oldest use first. With a limit of 200 and sizes 90, 80 and 70 in this order, the total of
    // 240 drops to 150 after the first removal, and the other two stay.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        if (total <= limit)
            break;
        std::error_code ignored;
        fs::remove(entry.path, ignored);
        total -= entry.size;
    }
}

} // namespace kinovo
