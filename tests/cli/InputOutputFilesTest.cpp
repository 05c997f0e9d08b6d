// Outputs that would overwrite an input or each other are usage errors; inputs that are
// no regular files (a pipe, /dev/zero) are refused rather than waited on or read for ever.

#include "cli/RunnerHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace kinovo::test;

// Checks that kinovo-run refuses, with exit status 2 and a telling message, outputs that would
// land on an input or on each other, and inputs that are pipes or devices. SetUp() fills the
// scratch folder with a model, a geometry and a project made from both, which the commands then
// name by relative paths. Contents() takes a copy of these three files, so that a test can compare
// them before and after a command.
class InputOutputFilesTest : public RunnerTest {
protected:
    void SetUp() override
    {
        fs::copy_file(Fixture("oscillator.dyn"), File("model.dyn"));
        fs::copy_file(std::string(KINOVO_FIXTURES) + "/document/mass.geo", File("model.geo"));
        // The project is saved by kinovo-run itself, so the model and the geometry must be copied
        // first. A failure here is fatal, and the test body is then not run.
        ASSERT_EQ(Run({"--no-run", "--quiet", "--geometry", "model.geo", "--save-project", "p.qvp", "model.dyn"}).status,
                  0);
        // The folder makes sub/../model.geo a valid path, and the link gives model.dyn a second
        // name. Both reach an input under a path whose text differs from the input's own.
        fs::create_directory(File("sub"));
        fs::create_symlink(File("model.dyn"), File("link.dyn"));
    }
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> contents;
        for (const char* name : {"model.dyn", "model.geo", "p.qvp"}) {
            contents[name] = ReadFile(File(name));
        }
        return contents;
    }
};

} // namespace

TEST_F(InputOutputFilesTest, AnOutputThatIsAnInputOrAnotherOutputIsAUsageError)
{
    // Several cases spell one file in two ways, so comparing the texts of the paths would not be
    // enough. The folder new does not exist, so paths to files yet to be created must compare
    // equal too.
    const struct {
        std::vector<std::string> args;
        const char* error;  // empty: the command is fine
    } cases[] = {
        {{"--csv", "model.dyn", "model.dyn"}, "--csv 'model.dyn' would overwrite the simulation 'model.dyn'"},
        {{"--save-project", "model.dyn", "model.dyn"}, "--save-project 'model.dyn' would overwrite the simulation"},
        {{"--events", "model.dyn", "model.dyn"}, "--events 'model.dyn' would overwrite the simulation 'model.dyn'"},
        {{"--qvd", "model.geo", "--geometry", "model.geo", "model.dyn"}, "--qvd 'model.geo' would overwrite the geometry"},
        {{"--project", "p.qvp", "--csv", "p.qvp"}, "--csv 'p.qvp' would overwrite the project 'p.qvp'"},
        {{"--project", "p.qvp", "--mat", "model.dyn"}, "--mat 'model.dyn' would overwrite the project's simulation"},
        {{"--project", "p.qvp", "--csv", "sub/../model.geo"}, "would overwrite the project's geometry"},
        {{"--csv", "link.dyn", "model.dyn"}, "--csv 'link.dyn' would overwrite the simulation 'model.dyn'"},
        {{"--csv", "a.csv", "--qvd", "a.csv", "model.dyn"}, "--qvd 'a.csv' and --csv 'a.csv' are the same file"},
        {{"--csv", "a.csv", "--summary", "./a.csv", "--sweep", "k=1:2:2", "model.dyn"}, "are the same file"},
        {{"--csv", "new/x.csv", "--mat", "new/../new/x.csv", "model.dyn"}, "are the same file"},
        {{"--csv", "b.csv", "--qvd", "b.qvd", "model.dyn"}, ""},
        {{"--project", "p.qvp", "--save-project", "p.qvp"}, ""},  // written back, as Save does
    };
    const std::map<std::string, std::string> before = Contents();
    for (const auto& c : cases) {
        // The shared options come first and keep the accepted runs short; the arguments of the
        // case follow unchanged.
        std::vector<std::string> args = {"--total", "0.2", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = Run(args);
        const std::string shown = c.args.front() + " " + c.args[1];
        if (*c.error != '\0') {
            EXPECT_EQ(outcome.status, 2) << shown << "\n" << outcome.err;
            EXPECT_TRUE(outcome.ErrHas(c.error)) << shown << "\n" << outcome.err;
            // The refusal must come before any output is opened, so not even an empty a.csv may
            // appear.
            EXPECT_FALSE(fs::exists(File("a.csv"))) << shown;
        } else {
            EXPECT_EQ(outcome.status, 0) << shown << "\n" << outcome.err;
        }
        // Clears what a case may have written, so that it cannot fail the check of a later one.
        // Removing a file that is not there is no error.
        fs::remove(File("a.csv"));
        // Commands ending in p.qvp are left out, since saving the project back may change its
        // bytes.
        if (c.args.back() != "p.qvp") {
            EXPECT_EQ(Contents(), before) << shown;
        }
    }
}

TEST_F(InputOutputFilesTest, APipeOrADeviceIsNoInputFile)
{
    // Nothing ever writes to this pipe, so a plain open for reading would wait without end.
    ASSERT_EQ(::mkfifo(File("pipe.dyn").c_str(), 0600), 0);
    // /dev/zero never reaches an end of file. The links give it the extensions of a sweep file and
    // a model, and the expected messages describe the link's target, not the link.
    fs::create_symlink("/dev/zero", File("zero.csv"));
    fs::create_symlink("/dev/zero", File("zero.dyn"));
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"pipe.dyn"}, "a pipe, not a regular file"},
        {{"zero.dyn"}, "a device, not a regular file"},
        {{"--project", "pipe.dyn"}, "Unable to open the project 'pipe.dyn': a pipe, not a regular file"},
        {{"--geometry", "pipe.dyn", "model.dyn"}, "the geometry file cannot be opened: a pipe, not a regular file"},
        {{"--sweep-file", "pipe.dyn", "model.dyn"}, "cannot read the sweep file 'pipe.dyn': a pipe, not a regular file"},
        {{"--sweep-file", "zero.csv", "model.dyn"}, "cannot read the sweep file 'zero.csv': a device, not a regular file"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);  // would block or fill the memory before
        EXPECT_EQ(outcome.status, 2) << c.args.front() << "\n" << outcome.err;
        EXPECT_TRUE(outcome.ErrHas(c.error)) << c.args.front() << "\n" << outcome.err;
    }
}
