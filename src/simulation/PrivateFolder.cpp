#include "simulation/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kinovo {

std::optional<PrivateFolder> PrivateFolder::Create(const std::string& purpose, std::string& error)
{
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kinovo-" + purpose + "-XXXXXX";
    // mkdtemp makes the folder with mode 0700 whatever the umask allows more of.
    if (::mkdtemp(name.data()) == nullptr) {
        error = "cannot make a private folder in " + name.substr(0, name.rfind('/')) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return PrivateFolder(std::move(name));
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path(std::exchange(other.path, std::string()))
{
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept
{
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
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        path.clear();
    }
}

} // namespace kinovo
