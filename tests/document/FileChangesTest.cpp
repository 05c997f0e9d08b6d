// Files that change on disk while they are loaded: the host tells the document, which
// reads them again, keeps what it has when the new file does not read, asks before runs
// are dropped or a changed model library is loaded, and waits for a run to end.

#include "DocumentHarness.h"

#include "document/ModelTree.h"
#include "geometry/SModule.h"
#include "simulation/Simulation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace kinovo::test;

// The two model texts differ in the parameter c, so the parameter names alone tell which is
// loaded: k, m for this one and k, m, c for the damped one.
constexpr const char* oscillator =
    "time t;\nparameters k = 1, m = 1;\nstates x = 1, v = 0;\ninsignals { force = -k*x; }\n"
    "anims { height = 2*x; }\node { rhs[x] = v; rhs[v] = force/m; }\n";
constexpr const char* withDamping =
    "time t;\nparameters k = 1, m = 1, c = 0.5;\nstates x = 1, v = 0;\ninsignals { force = -k*x - c*v; }\n"
    "anims { height = 2*x; }\node { rhs[x] = v; rhs[v] = force/m; }\n";
// The two geometries name their body differently, carriage here and slider below, so FirstBodyName
// tells which is loaded. Both use x, a state of the models above.
constexpr const char* geometry = "module spring { body carriage { point { x, 0, 0 } block box { xlength 2 } } }\n";
constexpr const char* movedGeometry = "module spring { body slider { point { x, 1, 0 } sphere { radius height } } }\n";

class FileChangesTest : public DocumentTest {
protected:
    FileChangesTest()
    {
        std::string pattern = (fs::temp_directory_path() / "kinovo-changes-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X in place, so it needs the writable buffer
        // of a std::string. Each test gets a folder of its own.
        folder = ::mkdtemp(pattern.data());
    }
    ~FileChangesTest() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the end of this statement, so the whole text is written
        // before a test calls OnFileChanged. Truncation makes a second Write replace the first.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // The reference points into the document's current simulation, so call this again after a
    // reload instead of keeping the result.
    const std::vector<std::string>& Params() const { return document.Simulation()->paramNames; }
    // Needs a loaded geometry with at least one body: neither the pointer nor the lists are
    // checked. The named body is the first child of the first top-level entry.
    std::string FirstBodyName() const
    {
        const SModule& module = *document.Geometry();
        return module.bodies.front()->children.front()->fullName;
    }

    std::string folder;
};

TEST_F(FileChangesTest, AnEquationFileWithoutRunsIsReplacedAtOnce)
{
    const std::string path = Write("model.dyn", oscillator);
    ASSERT_TRUE(document.OnLoadSimulation(path));
    Write("model.dyn", withDamping);
    // The test plays the host's part and reports the change itself, so nothing here depends on the
    // timing of a file watcher.
    document.OnFileChanged(path);
    EXPECT_EQ(Params(), (std::vector<std::string>{"k", "m", "c"}));
    EXPECT_TRUE(log.Has(path + " changed on disk."));
    EXPECT_TRUE(host.yesNoQuestions.empty());
}

TEST_F(FileChangesTest, AnEquationFileWithRunsIsReplacedOnlyWhenTheUserAgrees)
{
    const std::string path = Write("model.dyn", oscillator);
    ASSERT_TRUE(document.OnLoadSimulation(path));
    RunToEnd();
    const int rows = document.RowCount();
    // Without recorded rows the document would have no reason to ask, and the refusal below would
    // prove nothing.
    ASSERT_GT(rows, 1);
    Write("model.dyn", withDamping);

    host.yesNoAnswer = false;
    document.OnFileChanged(path);
    // The one RunToEnd above gives the count of 1 in the text.
    ASSERT_EQ(host.yesNoQuestions,
              std::vector<std::string>{"The simulation file changed on disk. Reload it? Its 1 DataSets are dropped."});
    EXPECT_EQ(Params(), (std::vector<std::string>{"k", "m"}));
    EXPECT_EQ(document.RowCount(), rows);

    host.yesNoAnswer = true;
    // The file is the same as at the refusal; a new notice asks again, and this time agreement
    // replaces the model and drops the rows.
    document.OnFileChanged(path);
    EXPECT_EQ(Params(), (std::vector<std::string>{"k", "m", "c"}));
    EXPECT_EQ(document.RowCount(), 0);
}

TEST_F(FileChangesTest, AFileThatNoLongerReadsKeepsTheLoadedModel)
{
    const std::string path = Write("model.dyn", oscillator);
    const std::string geo = Write("model.geo", geometry);
    ASSERT_TRUE(document.OnLoadSimulation(path));
    ASSERT_TRUE(document.OnLoadGeometry(geo));

    // The broken text is a single line, so the error is reported at (1). The geometry must survive
    // the failed read too.
    Write("model.dyn", "states x = ;\n");
    document.OnFileChanged(path);
    EXPECT_TRUE(log.HasPrefix(path + "(1) : error 202"));
    EXPECT_TRUE(log.Has("The simulation was not read again; the loaded simulation stays."));
    EXPECT_EQ(Params(), (std::vector<std::string>{"k", "m"}));
    EXPECT_NE(document.Geometry(), nullptr);

    // The point has two coordinates where the geometry that loads has three, so reading fails and
    // the old body name must remain.
    Write("model.geo", "module spring { body b { point { 1, 2 } } }\n");
    document.OnFileChanged(geo);
    EXPECT_TRUE(log.Has("The geometry was not read again; the loaded geometry stays."));
    ASSERT_NE(document.Geometry(), nullptr);
    EXPECT_EQ(FirstBodyName(), "carriage");
}

TEST_F(FileChangesTest, AChangedGeometryIsReadAgainAtOnce)
{
    ASSERT_TRUE(document.OnLoadSimulation(Write("model.dyn", oscillator)));
    const std::string geo = Write("model.geo", geometry);
    ASSERT_TRUE(document.OnLoadGeometry(geo));
    const int scenesBefore = host.sceneBuilds;
    // Clearing the hints makes the count of 1 below belong to the reload alone, not to the first
    // load.
    view.hints.clear();
    Write("model.geo", movedGeometry);
    document.OnFileChanged(geo);
    ASSERT_NE(document.Geometry(), nullptr);
    EXPECT_EQ(FirstBodyName(), "slider");
    EXPECT_GT(host.sceneBuilds, scenesBefore);
    EXPECT_EQ(view.Count(HintGeometryLoaded), 1);
}

TEST_F(FileChangesTest, AChangedMeshFileReadsTheGeometryAgainWithTheNewMesh)
{
    ASSERT_TRUE(document.OnLoadSimulation(Write("model.dyn", oscillator)));
    fs::create_directory(folder + "/parts");
    const std::string mesh = folder + "/parts/arm.ply";
    // Writes four vertices and the first so many triangles of a tetrahedron. The count in the
    // header must match the lines that follow, and the array allows at most 4.
    const auto writeMesh = [&mesh](int faces) {
        std::ofstream out(mesh, std::ios::trunc);
        out << "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
            << "element face " << faces << "\nproperty list uchar int vertex_indices\nend_header\n"
            << "0 0 0\n1 0 0\n0 1 0\n0 0 1\n";
        const char* triangles[] = {"3 0 2 1\n", "3 0 1 3\n", "3 0 3 2\n", "3 1 2 3\n"};
        for (int f = 0; f < faces; ++f) {
            out << triangles[f];
        }
    };
    writeMesh(4);
    // The geometry names the mesh with a backslash and relative to its own folder; the watch list
    // must hold the resolved path with forward slashes.
    const std::string geo =
        Write("model.geo", "module arm { body link { component parts { xof { file parts\\arm.ply } } } }\n");
    ASSERT_TRUE(document.OnLoadGeometry(geo));
    EXPECT_NE(std::find(host.watchedFiles.begin(), host.watchedFiles.end(), mesh), host.watchedFiles.end());
    // Finds the first Triangles line in the model tree as the user would see it. The text "none"
    // turns a missing line into a readable mismatch.
    const auto triangleLine = [this] {
        for (const ModelTreeLine& line : ModelTreeLines(document.Geometry())) {
            if (line.label == "Triangles") {
                return ModelTreeLineText(line, document.numberFormat);
            }
        }
        return std::string("none");
    };
    EXPECT_EQ(triangleLine(), "Triangles 4");

    writeMesh(2);
    // Only the mesh is reported, while the geometry file is untouched. The count going from 4 to 2
    // shows that the geometry was read again with the new mesh.
    document.OnFileChanged(mesh);
    EXPECT_TRUE(log.Has(mesh + " changed on disk."));
    EXPECT_EQ(triangleLine(), "Triangles 2");
}

TEST_F(FileChangesTest, AChangeDuringARunWaitsForItsEnd)
{
    const std::string path = Write("model.dyn", oscillator);
    ASSERT_TRUE(document.OnLoadSimulation(path));
    // The long total time is there to keep the run going while the changes are reported. OnStart
    // does not wait for the end as RunToEnd does.
    document.totalTime = 200;
    ASSERT_TRUE(document.OnStart());
    Write("model.dyn", withDamping);
    document.OnFileChanged(path);
    document.OnFileChanged(path);  // told twice, read once
    EXPECT_EQ(Params(), (std::vector<std::string>{"k", "m"}));
    EXPECT_TRUE(log.Has(path + " changed on disk; it is read again when the run has ended."));
    // The answer must be set before the wait, because the postponed reload asks its question when
    // the run ends. That run has left a data set to drop, so there is something to ask, and two
    // notices must give one question.
    host.yesNoAnswer = true;
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    EXPECT_EQ(Params(), (std::vector<std::string>{"k", "m", "c"}));
    EXPECT_EQ(host.yesNoQuestions.size(), 1u);
}

TEST_F(FileChangesTest, TheHostWatchesWhatIsLoaded)
{
    const std::string path = Write("model.dyn", oscillator);
    const std::string geo = Write("model.geo", geometry);
    ASSERT_TRUE(document.OnLoadSimulation(path));
    EXPECT_EQ(host.watchedFiles, std::vector<std::string>{path});
    ASSERT_TRUE(document.OnLoadGeometry(geo));
    // The list is compared in order, simulation first and then geometry, so the order in which the
    // document reports its files matters here.
    EXPECT_EQ(host.watchedFiles, (std::vector<std::string>{path, geo}));
    document.UnloadGeometry();
    EXPECT_EQ(host.watchedFiles, std::vector<std::string>{path});
    document.OnCloseDocument();
    EXPECT_TRUE(host.watchedFiles.empty());
    document.OnFileChanged(path);  // a file of a project that is gone: nothing happens
    EXPECT_FALSE(log.Has(path + " changed on disk."));
}

TEST_F(FileChangesTest, AChangedLibraryIsLoadedFreshOnlyWhenTheUserAgrees)
{
    const std::string libraries = KINOVO_FIXTURE_LIBS;
    const std::string path = folder + "/model.so";
    // The test replaces this file later, so it works on a copy and leaves the fixture library
    // alone.
    fs::copy_file(libraries + "/doc_spring.so", path);
    ASSERT_TRUE(document.OnLoadSimulation(path));
    ASSERT_EQ(Params(), std::vector<std::string>{"k"});
    // An editor or a build replaces the file with another library.
    fs::remove(path);
    // copy_file without options fails when the target exists, hence the removal first. On Linux
    // the removal also leaves any mapping of the old file intact, which overwriting it in place
    // would not.
    fs::copy_file(libraries + "/../examples/bouncing_ball.so", path);

    host.yesNoAnswer = false;
    document.OnFileChanged(path);
    EXPECT_EQ(host.yesNoQuestions, std::vector<std::string>{"The model library changed on disk. Reload it?"});
    EXPECT_EQ(Params(), std::vector<std::string>{"k"});
    EXPECT_TRUE(log.Has("The changed model library was not loaded; the loaded simulation stays."));

    host.yesNoAnswer = true;
    // Two separate answers are needed: one agrees to the reload, the other to loading a library at
    // all.
    host.libraryLoadAnswer = true;
    // Loading the first library may already have asked, so the check below counts from here
    // instead of from zero.
    const std::size_t trustQuestions = host.libraryLoadQuestions.size();
    document.OnFileChanged(path);
    EXPECT_EQ(Params(), (std::vector<std::string>{"g", "e", "r"}));  // the new file, not the loader's old copy
    EXPECT_EQ(host.libraryLoadQuestions.size(), trustQuestions + 1);  // new content: asked again
}

} // namespace
