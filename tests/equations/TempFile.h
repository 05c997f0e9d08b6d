#pragma once
// A file with given contents in the test's temporary folder, removed again at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempFile {
public:
    TempFile(const std::string& name, const std::string& contents)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string unique = std::to_string(::getpid()) + "_" +
                             (test ? std::string(test->name()) : std::string("none")) + "_" + name;
        // The names of parameterized tests hold a '/'.
        std::replace(unique.begin(), unique.end(), '/', '_');
        path = std::filesystem::temp_directory_path() / unique;
        std::ofstream out(path, std::ios::binary);
        out << contents;
    }
    ~TempFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string Path() const { return path.string(); }

private:
    std::filesystem::path path;
};
