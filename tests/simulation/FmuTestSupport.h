#pragma once
// Helpers of the FMU tests: the paths of the test FMUs built with the fixtures, a scratch
// folder that is also the temporary folder the code under test uses, and zip archives
// written entry by entry (for the archives no exporter would make).

#include "TemporaryFolderSetting.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kinovo::test {

inline std::string FmuFixture(const std::string& name)
{
    return std::string(KINOVO_FIXTURE_LIBS) + "/" + name + ".fmu";
}

inline std::string FmuSource(const std::string& name)
{
    return std::string(KINOVO_FIXTURES) + "/simulation/fmu/" + name;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder that is $TMPDIR while the object lives.
class ScratchTemp {
public:
    ScratchTemp() : path(FreshFolder()), setting(path) {}
    ~ScratchTemp()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // The folders and files directly in it.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::string path;

private:
    static std::string FreshFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinovo-fmu-test-XXXXXX").string();
        return ::mkdtemp(pattern.data());
    }

    TemporaryFolderSetting setting;
};

struct ZipEntry {
    std::string name;
    std::string content;
    bool symbolicLink = false;
};

// Writes the entries, as they are named, into a new zip archive at `path`.
inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (entry.symbolicLink) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace kinovo::test
