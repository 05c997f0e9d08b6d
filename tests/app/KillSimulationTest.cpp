// Kill Simulation on a model that never returns: the worker is abandoned, and the log and
// the status bar say that it still runs until the model lets it go.

#include "AppHarness.h"

#include "simulation/Simulation.h"
#include "simulation/SimulationDLL.h"

#include <QLabel>
#include <QStatusBar>

#include <dlfcn.h>

namespace {

namespace cmd = kinovo::cmd;

// Gets simulation threads stuck inside a model, kills the runs and follows what the log and the
// status bar say about the threads left behind. The model's library exports a counter of entries
// and a release function, which BindSwitches must fetch after loading and before a run is started.
// Each kill waits until the model has really been entered, then until the controller is idle
// again. Releasing the model at the end must bring the count back to none.
class KillSimulationTest : public AppTest {
protected:
    // The stuck model's own switches, in the copy the simulation loaded.
    void BindSwitches()
    {
        auto* library = dynamic_cast<SSimulationDLL*>(Document()->Simulation());
        ASSERT_NE(library, nullptr);
        release = reinterpret_cast<void (*)()>(dlsym(library->library, "fixture_release"));
        entered = reinterpret_cast<int (*)()>(dlsym(library->library, "fixture_entered"));
        ASSERT_NE(release, nullptr);
        ASSERT_NE(entered, nullptr);
    }

    // Starts a run that gets stuck in the model and kills it.
    void StartAndKillStuckRun(int stuckBefore)
    {
        if (Document()->StartAsksFirst()) {
            prompts->startAnswers.push_back(StartAnswer::ClearCurrentDataSet);
        }
        Trigger(cmd::SimStart);
        ASSERT_TRUE(QTest::qWaitFor([&] { return entered() > stuckBefore; }, 10000));
        Trigger(cmd::SimKill);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Document()->ControllerIdle(); }, 10000));
    }

    bool LogHas(const QString& line) const { return LogLines().contains(line); }

    void TearDown() override
    {
        // Still null if the test stopped before the switches were bound. The release comes before
        // the base class tears down, while the library it lives in is still in use.
        if (release != nullptr) {
            release();  // whatever happened, let the stuck threads go
        }
        AppTest::TearDown();
    }

    void (*release)() = nullptr;
    int (*entered)() = nullptr;
};

} // namespace

TEST_F(KillSimulationTest, AbandonedThreadsAreNamedInTheLogAndTheStatusBarWhileTheyRun)
{
    // The status belongs to the class and not to one document, so a thread left over from
    // elsewhere would upset the counts below.
    ASSERT_EQ(CQuorvaDoc::AbandonedThreadsStatus(), "");
    OpenExample();
    prompts->okCancelAnswers.push_back(true);
    prompts->fileAnswers.push_back(QStringLiteral(KINOVO_FIXTURE_LIBS "/controller_stuck_ode.so"));
    Trigger(cmd::LoadSimulation);
    ASSERT_TRUE(Document()->HasSimulation());
    BindSwitches();
    Document()->Simulation()->params[0] = 1.0;  // "hang"
    QLabel* pane = Frame().AbandonedThreadsPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isHidden());

    const QString stillRuns = QStringLiteral("The abandoned thread still runs inside the model until it returns or Kinovo ends");
    const struct {
        QString status;
    } kills[] = {
        {QStringLiteral("1 abandoned simulation thread still runs")},
        {QStringLiteral("2 abandoned simulation threads still run")},
    };
    int stuck = 0;
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.status.toStdString());
        // Passes the number of threads already stuck, then counts the new one: the first round
        // waits for entered() > 0 and the second for entered() > 1. Afterwards `stuck` equals the
        // number of kills, which the log count is compared with.
        StartAndKillStuckRun(stuck++);
        EXPECT_TRUE(QTest::qWaitFor([&] { return LogHas(kill.status); }, 5000)) << LogLines().join("\n").toStdString();
        EXPECT_EQ(LogLines().count(stillRuns), stuck);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->isVisible() && pane->text() == kill.status; }, 5000))
            << pane->text().toStdString();
    }
    Screenshot("two-abandoned-threads");

    release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->isHidden(); }, 10000)) << pane->text().toStdString();
    // The text in brackets gives what remains, so this line can come only from the last of the two
    // threads to end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return LogHas(QStringLiteral("An abandoned simulation thread has ended (no abandoned simulation thread still runs)")); },
        5000))
        << LogLines().join("\n").toStdString();
    EXPECT_EQ(CQuorvaDoc::AbandonedThreadsStatus(), "");
}
