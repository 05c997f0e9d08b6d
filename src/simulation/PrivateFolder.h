#pragma once
// A folder only this user can enter (mode 0700, made by mkdtemp under $TMPDIR or /tmp),
// removed with everything in it when the object goes. Native code that Kinovo loads from
// a copy (an unpacked FMU, a copied model library) lives in one, so no other user can
// swap the file between its writing and its loading.

#include <optional>
#include <string>

namespace kinovo {

class PrivateFolder {
public:
    // A fresh folder named <tmp>/kinovo-<purpose>-XXXXXX; nothing when none can be made
    // (`error` says why).
    static std::optional<PrivateFolder> Create(const std::string& purpose, std::string& error);

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& Path() const { return path; }

private:
    explicit PrivateFolder(std::string path) : path(std::move(path)) {}
    void Remove();

    std::string path;
};

} // namespace kinovo
