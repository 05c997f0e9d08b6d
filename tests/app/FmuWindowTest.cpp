// FMUs in the window: chosen through Load Simulation, run and shown with their own names
// as tooltips; a co-simulation FMU's Solver Settings say the solver does not apply.

#include "AppHarness.h"

#include "app/dialogs/SolverDialog.h"
#include "views/VariableListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

using namespace kinovo;

namespace {

// Loads two FMUs through the same command as any other simulation and checks what the window makes
// of them. The helper turns a bare name into the path of a built FMU, which is queued as the
// answer to the file prompt before the command is triggered. The first test follows the FMU's own
// times, names and editable initial values; the second shows that a co-simulation FMU locks the
// solver choice and its reported values.
QString TestFmu(const char* name)
{
    return QStringLiteral(KINOVO_FIXTURE_LIBS "/%1.fmu").arg(QLatin1String(name));
}

} // namespace

TEST_F(AppTest, AnFmuLoadsThroughLoadSimulationAndRuns)
{
    Trigger(cmd::FileNew);
    prompts->fileAnswers.push_back(TestFmu("oscillator"));
    Trigger(cmd::LoadSimulation);
    ASSERT_EQ(prompts->fileRequests.size(), 1u);
    EXPECT_TRUE(prompts->fileRequests[0].filter.contains("*.fmu"));
    ASSERT_TRUE(Document()->HasSimulation());
    EXPECT_DOUBLE_EQ(Document()->totalTime, 5.0);  // the FMU's default experiment
    EXPECT_DOUBLE_EQ(Document()->timeStep, 0.02);
    RunToEnd(std::nullopt);
    // 5.0 / 0.02 = 250 steps, plus the row at the start.
    EXPECT_EQ(Document()->RowCount(), 251);
    Screenshot(QStringLiteral("fmu-oscillator"));

    StateListModel states(*Document());
    states.Rebuild();
    EXPECT_EQ(states.data(states.index(1, 0), Qt::DisplayRole).toString(), "body.frame_a.r_0_1");
    // The display name has the brackets replaced by an underscore; the tooltip keeps the FMU's
    // spelling. Where both are equal there is no tooltip.
    EXPECT_EQ(states.data(states.index(1, 0), Qt::ToolTipRole).toString(), "body.frame_a.r_0[1]");
    EXPECT_FALSE(states.data(states.index(2, 0), Qt::ToolTipRole).isValid());  // "body.v" is its own name
    EXPECT_TRUE(states.flags(states.index(1, 1)) & Qt::ItemIsEditable);
}

TEST_F(AppTest, ACoSimulationFmuSaysTheSolverDoesNotApply)
{
    Trigger(cmd::FileNew);
    prompts->fileAnswers.push_back(TestFmu("first_order_lag"));
    Trigger(cmd::LoadSimulation);
    ASSERT_TRUE(Document()->HasSimulation());
    bool shown = false;
    // Queued before the command, because the command blocks while the dialog is open; the lambda
    // then runs in the dialog's event loop.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<CSolverDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("solverNotApplying"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains("do not apply"));
        auto* integrator = dialog->findChild<QComboBox*>(QStringLiteral("integrator"));
        ASSERT_NE(integrator, nullptr);
        EXPECT_FALSE(integrator->isEnabled());
        // Set only after the checks above have passed, so it also proves that the dialog appeared.
        shown = true;
        dialog->reject();
    });
    Trigger(cmd::SolverProperties);
    EXPECT_TRUE(shown);
    RunToEnd(std::nullopt);
    EXPECT_EQ(Document()->RowCount(), 21);

    // The reported values are no initial values to edit.
    StateListModel states(*Document());
    states.Rebuild();
    EXPECT_FALSE(states.flags(states.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(states.flags(states.index(0, 1)) & Qt::ItemIsEditable);  // the time
}
