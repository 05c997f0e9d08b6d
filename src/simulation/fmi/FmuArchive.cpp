/*
 * Unpacks a zip archive through libzip in two passes over its entries. The first pass reads names
 * and attributes only and can refuse the archive; the second creates folders and copies file
 * contents, and relies on what the first has established about the names. A failure in either pass
 * ends the work with a message in the caller's error string, while the archive and entry handles
 * are released by their owners on every return.
 */
#include "simulation/fmi/FmuArchive.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kinovo {

namespace {

// Discarding closes the archive without writing anything back, which is all that an archive opened
// read-only needs.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::string OpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string first, because zip_error_fini releases the text that the error object
    // holds.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

bool IsSymbolicLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    // Archives made on Unix keep the file mode in the upper 16 bits of the external attributes;
    // for other systems those bits have no such meaning, so the system is tested first.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

// The checks on every entry before any is written.
bool CheckEntries(zip_t* archive, zip_int64_t count, std::string& error)
{
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The raw name is the one UnpackFmuArchive asks for again when it writes. Both calls must
        // use the same flag, or the name checked could differ from the name used.
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (name == nullptr) {
            error = "entry " + std::to_string(i) + " has no readable name";
            return false;
        }
        if (!IsContainedEntryName(name)) {
            error = "the entry '" + std::string(name) + "' would be written outside the unpacked folder";
            return false;
        }
        if (IsSymbolicLink(archive, index)) {
            error = "the entry '" + std::string(name) + "' is a symbolic link";
            return false;
        }
    }
    return true;
}

bool WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& name, const std::filesystem::path& target,
                std::string& error)
{
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        error = "the entry '" + name + "' cannot be read: " + zip_strerror(archive);
        return false;
    }
    // O_EXCL makes a second entry of the same name fail instead of overwriting the first, and
    // O_NOFOLLOW refuses a link as the last path component.
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = "the entry '" + name + "' cannot be written: " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool written = true;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            error = "the entry '" + name + "' is damaged: " + zip_file_strerror(entry.get());
            written = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (::write(descriptor, buffer.data(), static_cast<std::size_t>(got)) != got) {
            error = "the entry '" + name + "' cannot be written: " + std::strerror(errno);
            written = false;
            break;
        }
    }
    // The close stands first so that it also runs after a failed copy; with the operands swapped,
    // the descriptor would leak then.
    return ::close(descriptor) == 0 && written;
}

} // namespace

bool IsContainedEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    // Compares whole components, so "a/../b" is refused at its second one while "a..b" passes. A
    // last component without a slash ends at the name's size, and start then moves past the size
    // and ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool UnpackFmuArchive(const std::string& archivePath, const std::string& folder, std::string& error)
{
    int code = 0;
    Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &code));
    if (!archive) {
        error = "not a readable zip archive (" + OpenError(code) + ")";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) {
        error = "the archive's entries cannot be listed";
        return false;
    }
    if (!CheckEntries(archive.get(), count, error)) {
        return false;
    }
    const std::filesystem::path base(folder);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // CheckEntries has found each name readable and not empty, which the string's construction
        // and back() below depend on.
        const std::string name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        const std::filesystem::path target = base / name;
        std::error_code failure;
        if (name.back() == '/') {
            std::filesystem::create_directories(target, failure);
        } else {
            // An archive may list a file without listing its folder, so the parents are made here;
            // folders that already exist are no error.
            std::filesystem::create_directories(target.parent_path(), failure);
            if (!failure && !WriteEntry(archive.get(), index, name, target, error)) {
                return false;
            }
        }
        if (failure) {
            error = "the entry '" + name + "' cannot be unpacked: " + failure.message();
            return false;
        }
    }
    return true;
}

} // namespace kinovo
