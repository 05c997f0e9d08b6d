#pragma once
// What a short Python script prints (standard error joined), run by the system's own
// interpreter (/usr/bin/python3: another python3 may come first on PATH without h5py) in
// `folder`, where the script is written as read.py.

#include <cstdio>
#include <fstream>
#include <string>

namespace kinovo::test {

inline std::string PythonOutput(const std::string& script, const std::string& folder)
{
    std::ofstream(folder + "/read.py") << script;
    const std::string command = "cd '" + folder + "' && /usr/bin/python3 read.py 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, read);
        }
        ::pclose(pipe);
    }
    return output;
}

} // namespace kinovo::test
