// What the main frame does with the Preferences: the stored texts, and with an open
// project its scene, its number format and the views' hints.

#include "app/dialogs/PreferencesDialog.h"
#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "document/SettingsStore.h"
#include "equations/NativeEquations.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <vector>

namespace {

// Keeps all hints in the order they came. Unlike a view that registers itself, this one has to be
// added to the document and removed from it by the test.
class HintRecorder : public DocumentView {
public:
    void OnUpdate(CQuorvaDoc&, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

TEST(Preferences, ReadFromAStoreNeverWrittenGivesTheDefaults)
{
    // An empty store in memory: every value read from it must come from the defaults in
    // ReadPreferences.
    MemorySettingsStore store;
    const Preferences preferences = ReadPreferences(store);
    EXPECT_EQ(preferences.frontPlane, 0.5);
    EXPECT_EQ(preferences.backPlane, 1500.0);
    EXPECT_EQ(preferences.fieldOfView, 45.0);
    EXPECT_EQ(preferences.precision, 3);
    EXPECT_EQ(preferences.compiler, "");
}

TEST(Preferences, TheCompilerIsStoredAndEquationFilesLoadWithIt)
{
    MemorySettingsStore store;
    // NativeCode() hands out settings shared by the whole process. The compiler is put back on the
    // last line, and the checks between are EXPECT, so a failed one does not skip that step and
    // leave the test's path to later tests.
    const std::string before = kinovo::NativeCode().compiler;
    Preferences preferences;
    preferences.compiler = "/opt/gcc-13/bin/gcc";
    // The null document stands for no open project; the compiler must take effect all the same.
    ApplyPreferences(preferences, store, nullptr);
    EXPECT_EQ(store.Read("Settings", "CCompiler"), "/opt/gcc-13/bin/gcc");
    EXPECT_EQ(ReadPreferences(store).compiler, "/opt/gcc-13/bin/gcc");
    EXPECT_EQ(kinovo::NativeCode().compiler, "/opt/gcc-13/bin/gcc");
    kinovo::NativeCode().compiler = before;
}

TEST(Preferences, WithoutAProjectOnlyTheStoredSettingsChange)
{
    HeadlessHost host;  // stands for the window: nothing may reach its scene
    MemorySettingsStore store;
    // The first four values are front plane, back plane, field of view and precision. They are
    // positional, so a member inserted into Preferences would shift them.
    ApplyPreferences(Preferences{2.25, 900.0, 60.0, 0, true, false, ""}, store, nullptr);
    // Planes and angle are kept as text with six decimals. Values such as 2.25 survive that
    // unchanged, which is why the read-back below can compare exactly.
    EXPECT_EQ(store.Read("GLSettings", "front"), "2.250000");
    EXPECT_EQ(store.Read("GLSettings", "back"), "900.000000");
    EXPECT_EQ(store.Read("GLSettings", "fieldofview"), "60.000000");
    EXPECT_EQ(store.ReadInt("Settings", "Precision"), 0);
    EXPECT_EQ(host.frontPlane, 0.0);

    const Preferences readBack = ReadPreferences(store);
    EXPECT_EQ(readBack.frontPlane, 2.25);
    EXPECT_EQ(readBack.backPlane, 900.0);
    EXPECT_EQ(readBack.fieldOfView, 60.0);
    EXPECT_EQ(readBack.precision, 0);
}

// "Frame the model when a geometry loads": off unless stored, kept as 0 or 1, shown and
// taken by the dialog's box.
TEST(Preferences, FrameTheModelIsOffByDefaultAndStoredAsOneOrZero)
{
    MemorySettingsStore store;
    EXPECT_FALSE(ReadPreferences(store).frameModel);
    Preferences preferences;
    preferences.frameModel = true;
    ApplyPreferences(preferences, store, nullptr);
    EXPECT_EQ(store.Read("GLSettings", "FrameModel"), "1");
    EXPECT_TRUE(ReadPreferences(store).frameModel);

    // The dialog is filled from the store and not from the local variable, so the box shows what
    // was really saved.
    CQuorvaDXProp dialog(ReadPreferences(store));
    // Looked up by object name; renaming the box in the dialog makes this null.
    auto* box = dialog.findChild<QCheckBox*>("frameModel");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Frame the model when a geometry loads");
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    // The dialog is never shown: accept() is called directly, and Values() is read afterwards.
    dialog.accept();
    EXPECT_FALSE(dialog.Values().frameModel);
    ApplyPreferences(dialog.Values(), store, nullptr);
    // Switching off writes "0" and does not remove the entry.
    EXPECT_EQ(store.Read("GLSettings", "FrameModel"), "0");
}

// Every on/off preference: its default, its own setting kept as 1 or 0, and its own box
// in the dialog; turning one over leaves the others as they were.
TEST(Preferences, EachSwitchHasItsOwnSettingAndBox)
{
    struct Switch {
        // A pointer to member lets one loop read and set whichever switch a row describes.
        bool Preferences::*member;
        const char* section;
        const char* name;
        const char* box;
        const char* caption;
        bool byDefault;
    };
    // One row per switch. A row added here is tested against all the others without further code.
    const Switch switches[] = {
        {&Preferences::drawComponents, "GLSettings", "DrawComponents", "drawComponents",
         "Draw components and mesh files", true},
        {&Preferences::smoothRealtime, "Settings", "SmoothRealtime", "smoothRealtime", "Smooth realtime playback",
         false},
        {&Preferences::frameModel, "GLSettings", "FrameModel", "frameModel", "Frame the model when a geometry loads",
         false},
        {&Preferences::translucentGhosts, "GLSettings", "TranslucentGhosts", "translucentGhosts",
         "Translucent ghosts of the reference run", false},
    };
    for (const Switch& turned : switches) {
        SCOPED_TRACE(turned.name);
        // A new store for each row, so the switch turned over is the only one that differs from
        // its default.
        MemorySettingsStore store;
        Preferences preferences = ReadPreferences(store);
        EXPECT_EQ(preferences.*turned.member, turned.byDefault);
        preferences.*turned.member = !turned.byDefault;
        ApplyPreferences(preferences, store, nullptr);
        for (const Switch& other : switches) {
            // Rows are told apart by address. With smoothRealtime turned over, the store must hold
            // "1" for DrawComponents and SmoothRealtime and "0" for the other two.
            const bool on = &other == &turned ? !other.byDefault : other.byDefault;
            // Switches that were not touched are expected in the store too: a single
            // ApplyPreferences writes all of them.
            EXPECT_EQ(store.Read(other.section, other.name), on ? "1" : "0") << other.name;
            EXPECT_EQ(ReadPreferences(store).*other.member, on) << other.name;
        }

        CQuorvaDXProp dialog(ReadPreferences(store));
        for (const Switch& other : switches) {
            auto* box = dialog.findChild<QCheckBox*>(other.box);
            ASSERT_NE(box, nullptr) << other.box;
            EXPECT_EQ(box->text(), other.caption);
            EXPECT_EQ(box->isChecked(), &other == &turned ? !other.byDefault : other.byDefault) << other.box;
        }
        // Puts the box back to its default to test the way from box to value. The pointer needs no
        // check, as the loop above has already found every box of the table.
        dialog.findChild<QCheckBox*>(turned.box)->setChecked(turned.byDefault);
        dialog.accept();
        EXPECT_EQ(dialog.Values().*turned.member, turned.byDefault);
    }
}

TEST(Preferences, WithAProjectTheSceneAndNumberFormatFollowAndTheViewsHearOfTheProjectionLast)
{
    HeadlessHost host;
    CQuorvaDoc document(host);
    HintRecorder view;
    document.AddView(&view);
    ApplyPreferences(Preferences{1.5, 700.0, 30.0, 0, true, false, ""}, host.settings, &document);
    // The document knows the view by its address, and the view is destroyed first at the end of
    // the test, so it has to be removed before then.
    document.RemoveView(&view);

    EXPECT_EQ(host.frontPlane, 1.5);
    EXPECT_EQ(host.backPlane, 700.0);
    EXPECT_EQ(host.fieldOfView, 30.0);
    EXPECT_EQ(host.settings.Read("GLSettings", "back"), "700.000000");
    // Precision 0 becomes a format without decimals, which rounds: 2.7 is shown as 3.
    EXPECT_EQ(document.numberFormat, "%.0f");
    EXPECT_EQ(document.FormatNumber(2.7), "3");
    // Comparing the whole list fails on a missing, extra or repeated hint as well as on a wrong
    // order.
    EXPECT_EQ(view.hints, (std::vector<int>{HintRowsChanged, HintValuesChanged, HintViewingChanged}));
}

TEST(Preferences, DrawingComponentsIsStoredAndRebuildsTheSceneOnlyWhenItChanges)
{
    HeadlessHost host;
    CQuorvaDoc document(host);
    ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURES) + "/document/oscillator.dyn"));
    ASSERT_TRUE(document.OnLoadGeometry(std::string(KINOVO_FIXTURES) + "/document/mass.geo"));
    EXPECT_TRUE(ReadPreferences(host.settings).drawComponents) << "on by default";
    // Counted after both loads, so that scenes built by loading do not enter into the comparison.
    const int builds = host.sceneBuilds;

    Preferences preferences = ReadPreferences(host.settings);
    // Applies exactly what was read. The count must stay, so a rebuild hangs on a changed value
    // and not on the call.
    ApplyPreferences(preferences, host.settings, &document);
    EXPECT_EQ(host.sceneBuilds, builds) << "nothing changed";

    preferences.drawComponents = false;
    ApplyPreferences(preferences, host.settings, &document);
    EXPECT_EQ(host.settings.Read("GLSettings", "DrawComponents"), "0");
    EXPECT_FALSE(ReadPreferences(host.settings).drawComponents);
    // Exactly one more: a second rebuild for the same change would fail too.
    EXPECT_EQ(host.sceneBuilds, builds + 1);
}

} // namespace
