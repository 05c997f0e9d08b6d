#pragma once
// The cache of compiled equation objects: one shared object per key (a hash of what made
// it) in a private folder, $XDG_CACHE_HOME/kinovo/equations by default. Several processes
// may use one cache at once (the jobs of a sweep, two windows): an entry is built in a
// scratch folder of its own and renamed into place, so no process ever sees half of one,
// and an entry that vanishes between looking and loading is simply built again. Loading
// an entry marks it used; once the entries pass the size limit, the least recently used
// are removed first.

#include <cstdint>
#include <optional>
#include <string>

namespace kinovo {

class NativeObjectCache {
public:
    static constexpr std::uintmax_t kDefaultLimit = 200u * 1024u * 1024u;

    // `folder` empty: the default folder under the user's cache folder.
    explicit NativeObjectCache(std::string folder = {}, std::uintmax_t limit = kDefaultLimit);

    std::string PathOf(const std::string& key) const;

    // The entry's path when it exists and may be loaded (see PrivateFolder); marks it used.
    std::optional<std::string> Find(const std::string& key) const;

    // Makes the folder (private) and a scratch folder in it for building one entry;
    // nothing, with the reason, when the cache cannot be written.
    std::optional<std::string> MakeScratchFolder(std::string& error) const;
    // Moves the object built at `built` into the entry of `key`, then keeps the cache
    // within its limit. False with the reason when the entry cannot be written.
    bool Store(const std::string& built, const std::string& key, std::string& error) const;
    // Removes a scratch folder and what is in it.
    static void RemoveScratchFolder(const std::string& scratch);

    // Removes the least recently used entries until the rest fit within the limit, and
    // scratch folders that a process left behind a day ago or more.
    void Trim() const;

private:
    std::string folder;
    std::uintmax_t limit;
};

} // namespace kinovo
