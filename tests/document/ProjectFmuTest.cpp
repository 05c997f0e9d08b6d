// A project whose simulation is an FMU: it takes the FMU's default experiment, goes
// through the same trust question as a model library (remembered with the archive's
// content), and reads back to the same runs.

#include "DocumentHarness.h"
#include "TestSupport.h"

#include "document/LibraryTrust.h"
#include "document/ModelTree.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using kinovo::test::DocumentTest;
using kinovo::test::ScratchFolder;

// Copies the rows out by value: each entry of dataSet.rows points at columnCount doubles, so the
// copy can be compared after the document has run again or opened another project. The document
// must have a current DataSet, as the pointer is dereferenced unchecked.
std::vector<std::vector<double>> RowsOf(const CQuorvaDoc& document)
{
    std::vector<std::vector<double>> rows;
    const SDataSet& dataSet = *document.CurrentDataSet();
    for (std::size_t j = 0; j < dataSet.rows.size(); ++j) {
        rows.emplace_back(dataSet.rows[j], dataSet.rows[j] + dataSet.columnCount);
    }
    return rows;
}

// How often the discrete state changes from row to row: the events of the run.
int EventsOf(const CQuorvaDoc& document)
{
    const SDataSet& dataSet = *document.CurrentDataSet();
    int events = 0;
    // Starts at row 1 because row 0 has no predecessor. States 0, 0, 1, 1, 2 give 2 events; two
    // changes between neighbouring rows would count as one.
    for (std::size_t j = 1; j < dataSet.rows.size(); ++j) {
        events += dataSet.discStates[j] != dataSet.discStates[j - 1] ? 1 : 0;
    }
    return events;
}

class ProjectFmuTest : public DocumentTest {
protected:
    // The members are initialised before this body runs, so fmu already names a path in the
    // scratch folder. The tests work on a copy because one of them appends to the archive.
    ProjectFmuTest() { fs::copy_file(std::string(KINOVO_FIXTURE_LIBS) + "/bouncing_ball.fmu", fmu); }

    ScratchFolder folder;
    const std::string fmu = folder.File("ball.fmu");
    const std::string project = folder.File("ball.qvp");
};

TEST_F(ProjectFmuTest, AnFmuIsAModelLibraryForTrust)
{
    EXPECT_TRUE(kinovo::IsModelLibraryExtension("fmu"));
    // The extension is compared with its case, so only the lower-case spelling counts.
    EXPECT_FALSE(kinovo::IsModelLibraryExtension("FMU"));
    EXPECT_TRUE(kinovo::IsModelLibrary(fmu));
}

TEST_F(ProjectFmuTest, ALoadedFmuGivesTheProjectItsDefaultExperiment)
{
    ASSERT_TRUE(document.OnLoadSimulation(fmu));
    const SolverSettings settings = document.CurrentSolverSettings();
    EXPECT_EQ(settings.totalTime, 3.0);
    EXPECT_EQ(settings.timeStep, 0.01);
    EXPECT_TRUE(settings.solverApplies);

    // The second FMU must replace what the first one set: the total time goes from 3.0 to 2.0 and
    // solverApplies turns false.
    ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURE_LIBS) + "/first_order_lag.fmu"));
    EXPECT_EQ(document.CurrentSolverSettings().totalTime, 2.0);
    EXPECT_FALSE(document.CurrentSolverSettings().solverApplies);
}

TEST_F(ProjectFmuTest, ARoundTripKeepsTheRunsAndRunsTheSameAgain)
{
    ASSERT_TRUE(document.OnLoadSimulation(fmu));
    // Both values are set before the run, so that the stored project has to carry them: 1.5
    // replaces the FMU's default end time of 3.0.
    document.Simulation()->params[1] = 0.8;
    document.totalTime = 1.5;
    RunToEnd();
    const auto firstRun = RowsOf(document);
    // 1.5 s in steps of 0.01 is 150 steps, which with the starting row makes at least 151 rows.
    ASSERT_GT(firstRun.size(), 150u);
    EXPECT_EQ(EventsOf(document), 2);  // the ball bounces at 0.45 and 1.17 s
    ASSERT_TRUE(document.OnSaveDocument(project));

    // A host of its own remembers no answer, so opening must ask about the archive exactly once.
    HeadlessHost freshHost;
    CQuorvaDoc opened(freshHost);
    ASSERT_TRUE(opened.OnOpenDocument(project));
    EXPECT_EQ(freshHost.libraryLoadQuestions, std::vector<std::string>{fmu});
    ASSERT_TRUE(opened.HasSimulation());
    // The doubles are compared exactly, without a tolerance: saving and opening may not round
    // them.
    EXPECT_EQ(RowsOf(opened), firstRun);
    EXPECT_EQ(opened.Simulation()->params[1], 0.8);
    // The time step an opened project shows is the rows' mean spacing, which the event
    // rows shorten; the run of the same step is the same run.
    opened.timeStep = 0.01;
    // The new run gets its own DataSet, so the comparison below is between freshly computed rows
    // and the first run, not the stored rows again.
    ASSERT_TRUE(opened.OnStart(StartAnswer::CreateNewDataSet));
    ASSERT_TRUE(freshHost.WaitForRunEnd(opened, std::chrono::seconds(60)));
    EXPECT_EQ(RowsOf(opened), firstRun);
    EXPECT_EQ(EventsOf(opened), 2);
}

TEST_F(ProjectFmuTest, TheTrustAnswerFollowsTheArchivesContent)
{
    ASSERT_TRUE(document.OnLoadSimulation(fmu));
    ASSERT_TRUE(document.OnSaveDocument(project));
    // Loading the FMU by hand above counted as a yes for its content. Without a new settings store
    // the first open would not ask.
    host.settings = MemorySettingsStore();
    // The steps build on each other through the remembered answer. Where no question is expected,
    // the host's answer is the opposite of the remembered one: in the second step it would say
    // yes, yet the earlier no must keep the FMU from loading.
    const struct {
        const char* what;
        bool change;
        bool answer;
        bool asks;
        bool loads;
    } steps[] = {
        {"the first open asks", false, false, true, false},
        {"a no is remembered", false, true, false, false},
        {"a changed archive asks again", true, true, true, true},
        {"a yes is remembered", false, false, false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            // The temporary stream closes at the end of the statement, so the longer file is on
            // disk before the project is opened.
            std::ofstream(fmu, std::ios::app) << " ";  // a zip still, with a trailing byte
        }
        host.libraryLoadQuestions.clear();
        host.libraryLoadAnswer = step.answer;
        // Opening succeeds even when the FMU is declined; only the simulation is absent then.
        ASSERT_TRUE(document.OnOpenDocument(project));
        EXPECT_EQ(host.libraryLoadQuestions, step.asks ? std::vector<std::string>{fmu} : std::vector<std::string>{});
        EXPECT_EQ(document.HasSimulation(), step.loads);
    }
}

TEST_F(ProjectFmuTest, TheModelTreeShowsWhatTheFmuOffersUnderItsOwnNames)
{
    EXPECT_TRUE(SimulationTreeLines(nullptr).empty());
    ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURE_LIBS) + "/oscillator.fmu"));
    std::vector<std::string> texts;
    for (const ModelTreeLine& line : SimulationTreeLines(document.Simulation())) {
        texts.push_back(std::string(static_cast<std::size_t>(2 * line.depth), ' ') +
                        ModelTreeLineText(line, document.numberFormat));
    }
    // Parentheses hold the FMU's own name where the shown one differs. "2mass" gets a prefix, the
    // parameter F becomes F_start beside the input F, and "spring c" takes spring_c first, so the
    // variable really called spring_c is shown as spring_c_2.
    const std::vector<std::string> expected = {
        "FMU \"Oscillator\" (model exchange)",
        "  STATE body.frame_a.r_0_1 (body.frame_a.r_0[1])",
        "  STATE body.v",
        "  PARAMETER spring.c",
        "  PARAMETER v_2mass (2mass)",
        "  PARAMETER damping.order",
        "  PARAMETER damped",
        "  PARAMETER F_start (F)",
        "  INPUT F",
        "  ANIMATION der_body.frame_a.r_0_1_ (der(body.frame_a.r_0[1]))",
        "  ANIMATION der_body.v_ (der(body.v))",
        "  ANIMATION energy",
        "  ANIMATION spring_c (spring c)",
        "  ANIMATION spring_c_2 (spring_c)",
        "  EVENTS 1",
    };
    EXPECT_EQ(texts, expected);

    // An equation file brings no tree of its own.
    ASSERT_TRUE(document.OnLoadSimulation(kinovo::test::Fixture("oscillator.dyn")));
    EXPECT_TRUE(SimulationTreeLines(document.Simulation()).empty());
}

} // namespace
