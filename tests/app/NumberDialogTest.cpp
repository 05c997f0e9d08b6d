// The Solver Settings and Preferences dialogs: what each field accepts and refuses when
// the dialog is confirmed, and the values they hand back.

#include "AppTestSupport.h"

#include "app/dialogs/NumberEdit.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SolverDialog.h"
#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "simulation/OdeController.h"

#include <QComboBox>

#include <memory>
#include <ostream>
#include <string>

namespace {

using kinovo::test::ClickOk;
using kinovo::test::PromptRecorder;
using kinovo::test::TypeInto;

// The numbers all differ from one another, so a dialog that mixed up two fields would give back a
// visibly wrong value. Each also lies within the range its field accepts, which lets a test change
// one entry and be sure that no other is refused.
SolverSettings SomeSolverSettings()
{
    SolverSettings settings;
    settings.solverName = "ode113";
    settings.absTol = 1e-7;
    settings.relTol = 1e-5;
    settings.totalTime = 12.5;
    settings.timeStep = 0.02;
    settings.minStep = 1e-9;
    return settings;
}

// The case table stores only this tag. The dialog itself is created by MakeDialog() while a test
// runs, since widgets need an existing application object.
enum class Dialog { Solver, Preferences };

// Returns the base type, so one test body serves both dialogs and finds its fields by object name.
std::unique_ptr<QDialog> MakeDialog(Dialog which)
{
    if (which == Dialog::Solver) {
        return std::make_unique<CSolverDialog>(SomeSolverSettings());
    }
    return std::make_unique<CQuorvaDXProp>(Preferences{});
}

// One entry typed into one field. The field is given by object name, such as "absTol", while the
// refusal quotes the label the user sees, "AbsTol" with a capital A. An accepted entry has no
// message words, as no message may appear.
struct EntryCase {
    Dialog dialog;
    const char* field;
    const char* text;
    bool accepted;
    // Words the refusal must contain: the field's name and its range or "number".
    std::vector<const char*> messageWords;
};

// How a case shows in test listings.
void PrintTo(const EntryCase& entry, std::ostream* out)
{
    *out << entry.field << " = \"" << entry.text << "\"";
}

class NumberEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(NumberEntryTest, OkAcceptsTheEntryOrRefusesItNamingTheFieldAndKeepsItFocused)
{
    const EntryCase& entry = GetParam();
    // Created before OK is clicked, so that a warning is recorded for the checks instead of
    // waiting for a user.
    PromptRecorder prompts;
    std::unique_ptr<QDialog> dialog = MakeDialog(entry.dialog);
    dialog->show();
    auto* field = dialog->findChild<CNumberEdit*>(QString::fromLatin1(entry.field));
    ASSERT_NE(field, nullptr);
    TypeInto(field, QString::fromLatin1(entry.text));
    ClickOk(dialog.get());

    // An accepted entry must close the dialog without a warning. The return keeps these cases from
    // reaching the checks for a refusal.
    if (entry.accepted) {
        EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join('\n').toStdString();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        return;
    }
    ASSERT_EQ(prompts.warnings.size(), 1);
    const QString& message = prompts.warnings.front();
    for (const char* word : entry.messageWords) {
        EXPECT_TRUE(message.contains(QString::fromLatin1(word))) << message.toStdString() << " lacks " << word;
    }
    // A refusal keeps the dialog open and puts the focus back on the field, so that the user can
    // correct the entry where it was typed.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->focusWidget(), field);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NumberEntryTest,
    ::testing::Values(
        EntryCase{Dialog::Solver, "absTol", "1e-12", true, {}},
        EntryCase{Dialog::Solver, "absTol", "1e32", true, {}},
        EntryCase{Dialog::Solver, "absTol", "9.9e-13", false, {"\"AbsTol\"", "1e-12", "1e+32"}},
        EntryCase{Dialog::Solver, "absTol", "abc", false, {"\"AbsTol\"", "number"}},
        EntryCase{Dialog::Solver, "relTol", "1.1e32", false, {"\"RelTol\"", "1e-12", "1e+32"}},
        EntryCase{Dialog::Solver, "relTol", "", false, {"\"RelTol\"", "number"}},
        EntryCase{Dialog::Solver, "totalTime", "-3.5", true, {}},
        EntryCase{Dialog::Solver, "totalTime", "1e300", true, {}},
        EntryCase{Dialog::Solver, "totalTime", "12 s", false, {"\"Total time\"", "number"}},
        EntryCase{Dialog::Solver, "totalTime", "inf", false, {"\"Total time\"", "number"}},
        EntryCase{Dialog::Solver, "totalTime", "nan", false, {"\"Total time\"", "number"}},
        EntryCase{Dialog::Solver, "timeStep", "1e-6", true, {}},
        EntryCase{Dialog::Solver, "timeStep", "9e-7", false, {"\"Time step\"", "1e-06", "1e+32"}},
        EntryCase{Dialog::Solver, "minStep", "1e-14", true, {}},
        EntryCase{Dialog::Solver, "minStep", "0", false, {"\"Min step\"", "1e-14", "1e+32"}},
        EntryCase{Dialog::Preferences, "frontPlane", "0.1", true, {}},
        EntryCase{Dialog::Preferences, "frontPlane", "1000", true, {}},
        EntryCase{Dialog::Preferences, "frontPlane", "2000", false, {"\"Front clipping plane\"", "0.1", "1000"}},
        EntryCase{Dialog::Preferences, "frontPlane", "0.09", false, {"\"Front clipping plane\"", "0.1", "1000"}},
        EntryCase{Dialog::Preferences, "frontPlane", "0,5", false, {"\"Front clipping plane\"", "number"}},
        EntryCase{Dialog::Preferences, "backPlane", "0.2", true, {}},
        EntryCase{Dialog::Preferences, "backPlane", "2000", true, {}},
        EntryCase{Dialog::Preferences, "backPlane", "0.1", false, {"\"Back clipping plane\"", "0.2", "2000"}},
        EntryCase{Dialog::Preferences, "fieldOfView", "10", true, {}},
        EntryCase{Dialog::Preferences, "fieldOfView", "170", true, {}},
        EntryCase{Dialog::Preferences, "fieldOfView", "170.01", false, {"\"Field of view (degree)\"", "10", "170"}},
        EntryCase{Dialog::Preferences, "precision", "0", true, {}},
        EntryCase{Dialog::Preferences, "precision", "99", true, {}},
        EntryCase{Dialog::Preferences, "precision", "100", false, {"\"Digits of precision\"", "0", "99"}},
        EntryCase{Dialog::Preferences, "precision", "", false, {"\"Digits of precision\"", "whole number"}}),
    // Named by field and place in the table: a case's value would print as raw bytes.
    [](const ::testing::TestParamInfo<EntryCase>& info) {
        // The index keeps the names unique, since a field occurs several times, and the result
        // uses only letters, digits and underscores, as GoogleTest requires. The first case is
        // called absTol_0.
        return std::string(info.param.field) + "_" + std::to_string(info.index);
    });

TEST(NumberEntry, TheFirstRefusedFieldInTheDialogsOrderIsTheOneReported)
{
    PromptRecorder prompts;
    CSolverDialog dialog(SomeSolverSettings());
    dialog.show();
    // Min step is filled in first and the relative tolerance second, yet the latter must be
    // reported. This separates the order of the fields in the dialog from the order of typing.
    TypeInto(dialog.findChild<CNumberEdit*>("minStep"), "x");
    TypeInto(dialog.findChild<CNumberEdit*>("relTol"), "0");
    ClickOk(&dialog);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings.front().contains("\"RelTol\""));
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<CNumberEdit*>("relTol"));

    // Once corrected, the next refused field speaks.
    TypeInto(dialog.findChild<CNumberEdit*>("relTol"), "1e-4");
    ClickOk(&dialog);
    // The recorder keeps the earlier warning, so two in total means that this click added exactly
    // one.
    ASSERT_EQ(prompts.warnings.size(), 2);
    EXPECT_TRUE(prompts.warnings.back().contains("\"Min step\""));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(NumberEntry, TheDigitsFieldTakesNoOtherKeystrokes)
{
    CQuorvaDXProp dialog(Preferences{});
    dialog.show();
    auto* precision = dialog.findChild<CNumberEdit*>("precision");
    // Typed key by key: the letter, the minus sign and the point are dropped as they arrive,
    // leaving 4 and 5. Whether the number is in range is a separate matter, decided on OK.
    TypeInto(precision, "4a-.5");
    EXPECT_EQ(precision->text(), "45");
}

TEST(SolverDialog, ShowsTheInitialSettingsAndGivesThemBackUnchangedOnOk)
{
    PromptRecorder prompts;
    SolverSettings initial = SomeSolverSettings();
    // One third has no finite binary or short decimal form. The exact comparison after OK fails if
    // the value passes through a text with too few digits on its way back.
    initial.absTol = 1.0 / 3.0;  // needs all its digits to read back
    CSolverDialog dialog(initial);
    EXPECT_EQ(dialog.windowTitle(), "Solver Settings");
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox*>("integrator")->currentText(), "ode113");
    EXPECT_EQ(dialog.findChild<CNumberEdit*>("timeStep")->text(), "0.02");
    EXPECT_EQ(dialog.findChild<CNumberEdit*>("minStep")->text(), "1e-09");
    kinovo::test::SaveScreenshot(&dialog, "solver");
    ClickOk(&dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const SolverSettings result = dialog.Settings();
    EXPECT_EQ(result.solverName, "ode113");
    EXPECT_EQ(result.absTol, initial.absTol);
    EXPECT_EQ(result.relTol, initial.relTol);
    EXPECT_EQ(result.totalTime, initial.totalTime);
    EXPECT_EQ(result.timeStep, initial.timeStep);
    EXPECT_EQ(result.minStep, initial.minStep);
}

// The range applies to what the user types, not to what a project brings along. An unedited value
// outside it passes through unchanged; once the field is edited, the new entry is held to the
// range.
TEST(SolverDialog, AToleranceBelowTheRangeFromElsewhereIsCheckedOnlyOnceEdited)
{
    // kinovo-run takes any positive tolerance, so a project may hold 1e-30.
    PromptRecorder prompts;
    SolverSettings initial = SomeSolverSettings();
    initial.absTol = 1e-30;
    initial.relTol = 1e-13;
    CSolverDialog untouched(initial);
    untouched.show();
    ClickOk(&untouched);
    EXPECT_EQ(untouched.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_EQ(untouched.Settings().absTol, 1e-30);
    EXPECT_EQ(untouched.Settings().relTol, 1e-13);

    CSolverDialog edited(initial);
    edited.show();
    // Still below the lower limit of 1e-12, and now typed by the user, so the same kind of value
    // that passed above is refused.
    TypeInto(edited.findChild<CNumberEdit*>("absTol"), "1e-31");
    ClickOk(&edited);
    EXPECT_TRUE(edited.isVisible());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings.front().contains("\"AbsTol\""));
}

TEST(SolverDialog, GivesTheEditedValuesAndTheChosenIntegrator)
{
    PromptRecorder prompts;
    CSolverDialog dialog(SomeSolverSettings());
    dialog.show();
    auto* integrator = dialog.findChild<QComboBox*>("integrator");
    QStringList names;
    for (int i = 0; i < integrator->count(); ++i) {
        names << integrator->itemText(i);
    }
    EXPECT_EQ(names, (QStringList{"ode45", "ode23", "ode113", "ode15s", "ode23s"}));
    EXPECT_FALSE(integrator->isEditable());
    // The list counts from zero, so index 3 is the fourth name, ode15s.
    integrator->setCurrentIndex(3);
    TypeInto(dialog.findChild<CNumberEdit*>("absTol"), "2.5e-9");
    TypeInto(dialog.findChild<CNumberEdit*>("totalTime"), "-1");
    ClickOk(&dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().solverName, "ode15s");
    EXPECT_EQ(dialog.Settings().absTol, 2.5e-9);
    EXPECT_EQ(dialog.Settings().totalTime, -1.0);
}

TEST(SolverDialog, CancelGivesTheInitialSettings)
{
    CSolverDialog dialog(SomeSolverSettings());
    dialog.show();
    // 0.5 would be a valid tolerance, so if it is missing from the result, that is due to Cancel
    // and not to a refusal.
    TypeInto(dialog.findChild<CNumberEdit*>("absTol"), "0.5");
    QTest::mouseClick(kinovo::test::StandardButton(&dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Settings().absTol, 1e-7);
}

// The combo can show only names from its list. An unknown one leaves the index at -1 and the text
// empty, and OK gives back that empty name, not the original "euler". Whoever uses the settings
// has to expect an empty solver name.
TEST(SolverDialog, AnUnknownSolverNameSelectsNothingAndIsGivenBackEmpty)
{
    SolverSettings initial = SomeSolverSettings();
    initial.solverName = "euler";
    CSolverDialog dialog(initial);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox*>("integrator")->currentIndex(), -1);
    ClickOk(&dialog);
    EXPECT_EQ(dialog.Settings().solverName, "");
}

TEST(SolverDialog, WhatItGivesIsWhatTheDocumentRunsWith)
{
    PromptRecorder prompts;
    // Declared before the document that is given a reference to it, and therefore destroyed after
    // it.
    HeadlessHost host;
    CQuorvaDoc document(host);
    ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURES) + "/document/oscillator.dyn"));
    CSolverDialog dialog(document.CurrentSolverSettings());
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox*>("integrator")->currentText(), "ode45");
    dialog.findChild<QComboBox*>("integrator")->setCurrentText("ode15s");
    TypeInto(dialog.findChild<CNumberEdit*>("relTol"), "1e-9");
    TypeInto(dialog.findChild<CNumberEdit*>("timeStep"), "0.01");
    ClickOk(&dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    document.OnSolverProperties(dialog.Settings());
    // The controller holds the solver as a number, and 3 is the place of ode15s in the combo's
    // list, counted from zero. Name list and numbering must stay in step.
    EXPECT_EQ(document.Controller()->SolverKind(), 3);
    EXPECT_EQ(document.Controller()->RelTol(), 1e-9);
    EXPECT_EQ(document.timeStep, 0.01);
    // Applying solver settings counts as a change to the project, so the user will be asked to
    // save it.
    EXPECT_TRUE(document.IsModified());
}

TEST(PreferencesDialog, ShowsTheInitialValuesAndGivesTheEditedOnes)
{
    PromptRecorder prompts;
    // The first four values are front plane, back plane, field of view and precision, as the
    // checks below confirm. The order is that of the struct's members, so rearranging those would
    // silently change what this line sets.
    CQuorvaDXProp dialog(Preferences{0.5, 1500.0, 45.0, 3, true, false, ""});
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    dialog.show();
    EXPECT_EQ(dialog.findChild<CNumberEdit*>("frontPlane")->text(), "0.5");
    EXPECT_EQ(dialog.findChild<CNumberEdit*>("backPlane")->text(), "1500");
    EXPECT_EQ(dialog.findChild<CNumberEdit*>("fieldOfView")->text(), "45");
    EXPECT_EQ(dialog.findChild<CNumberEdit*>("precision")->text(), "3");
    kinovo::test::SaveScreenshot(&dialog, "preferences");
    TypeInto(dialog.findChild<CNumberEdit*>("backPlane"), "800.25");
    TypeInto(dialog.findChild<CNumberEdit*>("precision"), "0");
    ClickOk(&dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().frontPlane, 0.5);
    // 800.25 has an exact binary form, so comparing with == is sound. The two fields left alone
    // must come back as they were given, and the precision of 0 is the lowest value its field
    // accepts.
    EXPECT_EQ(dialog.Values().backPlane, 800.25);
    EXPECT_EQ(dialog.Values().fieldOfView, 45.0);
    EXPECT_EQ(dialog.Values().precision, 0);
}

} // namespace
