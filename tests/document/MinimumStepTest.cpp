// The minimum step is the project's: a controller that a reload, a Load Simulation or
// the project's file brings takes it; another project starts at the default in the
// dialog and in the run.

#include "DocumentHarness.h"
#include "TestSupport.h"

#include "simulation/OdeController.h"

#include <functional>

namespace {

using kinovo::test::DocumentTest;
using kinovo::test::Fixture;
using kinovo::test::ScratchFolder;

class MinimumStepTest : public DocumentTest {
protected:
    // The ways a document comes to hold a new controller for the oscillator.
    struct Replacement {
        const char* name;
        std::function<bool(MinimumStepTest&)> replace;
        bool opensProject;  // the project's solver settings then replace the defaults
    };

    static bool Reload(MinimumStepTest& test) { return test.document.OnReloadSimulation(); }
    static bool LoadAgain(MinimumStepTest& test) { return test.document.OnLoadSimulation(Fixture("oscillator.dyn")); }
    static bool OpenProject(MinimumStepTest& test)
    {
        const std::string project = test.folder.File("p.qvp");
        return test.document.OnSaveDocument(project) && test.document.OnOpenDocument(project);
    }

    std::vector<Replacement> Replacements() const
    {
        return {{"Reload Simulation", Reload, false},
                {"Load Simulation", LoadAgain, false},
                {"open a project", OpenProject, true}};
    }

    // Makes the minimum step 0.02 with an output step of 0.01: the guard ends every run.
    void ForceLargeMinimumStep()
    {
        SolverSettings settings = document.CurrentSolverSettings();
        settings.solverName = "ode23";
        settings.absTol = 1e-9;
        settings.relTol = 1e-7;
        settings.timeStep = 0.01;
        settings.totalTime = 1.0;
        settings.minStep = 0.02;
        document.OnSolverProperties(settings);
    }

    ScratchFolder folder;
};

TEST_F(MinimumStepTest, TheMinimumStepShownIsTheOneInForceWhateverReplacedTheController)
{
    for (const Replacement& c : Replacements()) {
        SCOPED_TRACE(c.name);
        LoadOscillator();
        ForceLargeMinimumStep();
        RunToEnd();
        ASSERT_TRUE(host.SawStepTooSmall());
        host.ForgetRunNotices();

        ASSERT_TRUE(c.replace(*this));
        SOdeController& controller = *document.Controller();
        // The dialog and the run agree on the project's value, which its file keeps too.
        EXPECT_EQ(document.minStep, 0.02);
        EXPECT_EQ(controller.MinStep(), 0.02);
        EXPECT_EQ(document.CurrentSolverSettings().minStep, 0.02);
        // Solver kind and tolerances start at the controller's defaults (or the project's).
        EXPECT_EQ(controller.SolverKind(), c.opensProject ? 1 : 0);
        EXPECT_EQ(controller.AbsTol(), c.opensProject ? 1e-9 : 1e-6);
        EXPECT_EQ(controller.RelTol(), c.opensProject ? 1e-7 : 1e-6);
        document.timeStep = 0.01;
        document.totalTime = 1.0;
        RunToEnd();
        EXPECT_TRUE(host.SawStepTooSmall());
        EXPECT_LT(document.RowCount(), 101);
        host.ForgetRunNotices();

        SolverSettings settings = document.CurrentSolverSettings();
        settings.minStep = 1e-9;
        document.OnSolverProperties(settings);
        EXPECT_EQ(document.Controller()->MinStep(), 1e-9);
        ASSERT_TRUE(document.OnReloadSimulation());
        EXPECT_EQ(document.Controller()->MinStep(), 1e-9);
        // Another project starts at the default, shown and in force.
        document.OnNewDocument();
        EXPECT_EQ(document.minStep, 1e-8);
        LoadOscillator();
        EXPECT_EQ(document.Controller()->MinStep(), 1e-8);
        document.OnNewDocument();
    }
}

} // namespace
