// The commands that open a modal dialog, answered as a user would: the dialog is found
// when it has opened, edited and confirmed.

#include "AppHarness.h"

#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SolverDialog.h"
#include "app/QtHost.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

using namespace kinovo;

namespace {

// Runs `answer` on the modal dialog of type Dialog as soon as it is up.
template <class Dialog>
void WhenOpen(std::function<void(Dialog&)> answer)
{
    // Call this right before the command. Triggering blocks inside the dialog's exec(), whose
    // event loop then fires this timer. It fires once, so if events are processed before the
    // dialog is up, the check below fails. `answer` is captured by value because this function has
    // returned by then.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "the dialog did not open";
        answer(*dialog);
    });
}

void SetField(QWidget& dialog, const char* name, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    // Replaces the whole text at once, without key events.
    edit->setText(text);
}

} // namespace

TEST_F(AppTest, PreferencesWithoutAProjectOnlyStoreTheSettings)
{
    WhenOpen<CQuorvaDXProp>([](CQuorvaDXProp& dialog) {
        SetField(dialog, "frontPlane", "2");
        SetField(dialog, "precision", "5");
        dialog.accept();
    });
    Trigger(cmd::Preferences);
    // The plane is stored as text with six decimals, so "2" comes back as "2.000000".
    EXPECT_EQ(settings->ReadText("GLSettings", "front"), "2.000000");
    EXPECT_EQ(settings->ReadInt("Settings", "Precision"), 5);
}

TEST_F(AppTest, PreferencesReachTheOpenProjectsSceneAndNumbers)
{
    OpenExample();
    RunToEnd();
    WhenOpen<CQuorvaDXProp>([](CQuorvaDXProp& dialog) {
        SetField(dialog, "fieldOfView", "60");
        SetField(dialog, "precision", "1");
        dialog.accept();
    });
    Trigger(cmd::Preferences);
    EXPECT_FLOAT_EQ(app->Host()->Scene().Scene().fieldOfView.Get(), 60.0f);
    QCoreApplication::processEvents();
    // With precision 1 each of the three numbers has one decimal.
    EXPECT_EQ(Frame().TimePane()->text(), "0.0 : 0.0 : 10.0");
}

TEST_F(AppTest, SolverPropertiesConfirmedChangeTheRunSettings)
{
    OpenExample();
    // Cleared so that the modified flag seen below can only come from the confirmed dialog.
    Document()->SetModifiedFlag(false);
    WhenOpen<CSolverDialog>([](CSolverDialog& dialog) {
        SetField(dialog, "totalTime", "2");
        dialog.accept();
    });
    Trigger(cmd::SolverProperties);
    EXPECT_DOUBLE_EQ(Document()->totalTime, 2.0);
    EXPECT_TRUE(Document()->IsModified());

    WhenOpen<CSolverDialog>([](CSolverDialog& dialog) {
        SetField(dialog, "totalTime", "7");
        dialog.reject();
    });
    Trigger(cmd::SolverProperties);
    // The rejected 7 leaves the confirmed 2 in place.
    EXPECT_DOUBLE_EQ(Document()->totalTime, 2.0);
    RunToEnd();
    // The run's length follows the confirmed total time, so the row count shows that the solver
    // really used it.
    EXPECT_EQ(Document()->RowCount(), 41);
}
