#pragma once
// A scratch folder of the benchmark process's own (for the compiled equations' cache, for
// instance), made at first use and removed when the program ends.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kinovo::bench {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinovo-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        path = made != nullptr ? made : "/tmp";
    }
    ~ScratchFolder()
    {
        if (path != "/tmp") {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};

inline const std::string& BenchScratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

} // namespace kinovo::bench
