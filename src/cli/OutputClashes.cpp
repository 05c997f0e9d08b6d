/*
 * Compares the files a command line would write with those it reads and with each other, and
 * returns a message for the first clash found, or an empty string. Names are first turned into
 * identities, so that different spellings of one file still match. The overload that takes the
 * options gathers both lists and passes them to the general one.
 */
#include "OutputClashes.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace kinovo::cli {

namespace {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::filesystem::path place;  // where the path leads, for files not there yet
};

FileIdentity IdentityOf(const std::string& path)
{
    FileIdentity identity;
    struct stat info {};
    // stat follows symbolic links, so a link and its target get the same device and inode.
    if (::stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    std::error_code ignored;
    identity.place = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    // Device and inode also match hard links, whose paths differ. If either file does not exist
    // yet, only the resolved paths can be compared: out.csv and ./out.csv lead to the same place.
    if (a.exists && b.exists) {
        return a.device == b.device && a.inode == b.inode;
    }
    return a.place == b.place;
}

// An output that fails this test is neither compared with the inputs nor remembered for the
// outputs after it.
bool Checked(const NamedFile& file)
{
    return !file.path.empty() && file.path != standardOutputName && file.path.find('{') == std::string::npos;
}

} // namespace

std::string FindOutputClash(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs)
{
    std::vector<std::pair<const NamedFile*, FileIdentity>> seen;
    for (const NamedFile& output : outputs) {
        if (!Checked(output)) {
            continue;
        }
        const FileIdentity identity = IdentityOf(output.path);
        for (const NamedFile& input : inputs) {
            // An input may be overwritten by the one output named in its replacedBy:
            // --save-project onto the loaded project passes, while --csv onto it is reported.
            if (!input.path.empty() && (input.replacedBy == nullptr || output.what != input.replacedBy) &&
                SameFile(identity, IdentityOf(input.path))) {
                return output.what + " '" + output.path + "' would overwrite " + input.what + " '" + input.path +
                       "'; give the output another name";
            }
        }
        for (const auto& [earlier, earlierIdentity] : seen) {
            if (SameFile(identity, earlierIdentity)) {
                return earlier->what + " '" + earlier->path + "' and " + output.what + " '" + output.path +
                       "' are the same file, which would keep only one of the two; give each output a name of "
                       "its own";
            }
        }
        // Added only after its own comparisons, so an output never meets itself and each pair is
        // tested once. The pointer refers into `outputs`, which outlives this list.
        seen.emplace_back(&output, identity);
    }
    return {};
}

std::vector<NamedFile> OutputFilesOf(const RunnerOptions& options)
{
    return {{"--qvd", options.qvd},     {"--mat", options.mat},         {"--csv", options.csv},
            {"--h5", options.h5},       {"--save-project", options.saveProject},
            {"--plot", options.plot},   {"--image", options.image},     {"--video", options.video},
            {"--summary", options.summary}, {"--merge", options.mergeOutput}, {"--events", options.events}};
}

std::vector<NamedFile> InputFilesOf(const RunnerOptions& options)
{
    std::vector<NamedFile> inputs = {{"the simulation", options.simulation},
                                     {"the project", options.project, "--save-project"},
                                     {"the geometry", options.geometry},
                                     {"the sweep file", options.sweepFile}};
    // Each merge input gets an entry of its own, so a --merge output that names one of them is
    // caught.
    for (const std::string& path : options.mergeInputs) {
        inputs.push_back({"the merged file", path});
    }
    return inputs;
}

std::string FindOutputClash(const RunnerOptions& options)
{
    return FindOutputClash(OutputFilesOf(options), InputFilesOf(options));
}

} // namespace kinovo::cli
