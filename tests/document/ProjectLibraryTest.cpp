// Projects whose simulation cannot be used when they are opened (the library is missing,
// the user declined to run it, or it was rebuilt with other counts) keep their stored
// DataSets through a save; and a project asks before it runs a model library's code.

#include "DocumentHarness.h"
#include "TestSupport.h"

#include "document/LibraryTrust.h"
#include "document/SettingsStore.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using kinovo::test::DocumentTest;
using kinovo::test::Fixture;
using kinovo::test::ReadWholeFile;
using kinovo::test::ScratchFolder;

std::string FixtureLibrary(const std::string& name)
{
    return std::string(KINOVO_FIXTURE_LIBS) + "/" + name;
}

// What a stored DataSet holds.
struct StoredDataSet {
    std::vector<std::vector<double>> rows;
    std::vector<double> params;
    double dt = 0;
    std::string comment;
    // Compares member by member, with doubles exact, so a single NaN in the rows would make two
    // otherwise equal DataSets differ.
    bool operator==(const StoredDataSet&) const = default;
};

// Returns deep copies, which stay valid after the document is gone; OpenElsewhere relies on that.
// Without a simulation the result is empty, so a comparison with `saved` fails instead of
// dereferencing null.
std::vector<StoredDataSet> DataSetsOf(const CQuorvaDoc& document)
{
    std::vector<StoredDataSet> stored;
    if (!document.HasSimulation()) {
        return stored;
    }
    for (const auto& dataSet : document.Simulation()->dataSets) {
        StoredDataSet copy{{}, dataSet->params, dataSet->dt, dataSet->comment};
        for (std::size_t j = 0; j < dataSet->rows.size(); ++j) {
            copy.rows.emplace_back(dataSet->rows[j], dataSet->rows[j] + dataSet->columnCount);
        }
        stored.push_back(copy);
    }
    return stored;
}

class ProjectLibraryTest : public DocumentTest {
protected:
    // Each test gets its own copies, because the tests rename, overwrite, extend and delete these
    // files. The geometry needs no member for its path, as it is only named again in MakeProject.
    ProjectLibraryTest()
    {
        fs::copy_file(FixtureLibrary("doc_spring.so"), library);
        fs::copy_file(Fixture("oscillator.dyn"), equations);
        fs::copy_file(Fixture("mass.geo"), folder.File("mass.geo"));
    }

    // Loads `simulation`, makes two runs (the second with a comment) and saves.
    void MakeProject(const std::string& simulation, bool withGeometry = false)
    {
        // A failing ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(document.OnLoadSimulation(simulation));
        if (withGeometry) {
            ASSERT_TRUE(document.OnLoadGeometry(folder.File("mass.geo")));
        }
        // Starts from the current settings, so that the fields not named here keep their values.
        // Solver and tolerance are set to values that OpenElsewhere looks for again.
        SolverSettings settings = document.CurrentSolverSettings();
        settings.solverName = "ode23";
        settings.absTol = 1e-8;
        settings.totalTime = 0.3;
        document.OnSolverProperties(settings);
        RunToEnd();
        // A shorter second run makes the two DataSets differ, so one stored twice or in the wrong
        // order would be noticed.
        document.totalTime = 0.2;
        RunToEnd(StartAnswer::CreateNewDataSet);
        document.SetDataSetComment(1, "second run");
        ASSERT_TRUE(document.OnSaveDocument(project));
        // Two records of the same save: `saved` holds the values for comparing an opened document,
        // savedBytes the file for comparing a rewritten one.
        saved = DataSetsOf(document);
        ASSERT_EQ(saved.size(), 2u);
        savedBytes = ReadWholeFile(project);
    }

    // Settings that remember no answer, and no questions or messages yet.
    void ForgetHost()
    {
        // Loading a library by hand is remembered as a yes, so tests call this after MakeProject
        // when the next open has to ask. The answer is set back to yes here; a test that wants a
        // no must set it afterwards.
        host.settings = MemorySettingsStore();
        host.libraryLoadAnswer = true;
        host.libraryLoadQuestions.clear();
        host.messages.clear();
    }

    // Opens the project in a document of its own, on a host that remembers nothing.
    std::vector<StoredDataSet> OpenElsewhere()
    {
        // The host is declared before the document, so it is destroyed after it.
        HeadlessHost freshHost;
        CQuorvaDoc opened(freshHost);
        EXPECT_TRUE(opened.OnOpenDocument(project));
        EXPECT_TRUE(freshHost.messages.empty()) << ::testing::PrintToString(freshHost.messages);
        // Without a controller the fallbacks -1 and 0.0 fail the check instead of dereferencing
        // null. Kind 1 and 1e-8 are what MakeProject set with "ode23" and absTol. EXPECT is needed
        // here, as ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(opened.Controller() ? opened.Controller()->SolverKind() : -1, 1);
        EXPECT_EQ(opened.Controller() ? opened.Controller()->AbsTol() : 0.0, 1e-8);
        return DataSetsOf(opened);
    }

    // Must stay the first member: the paths below are built from it in declaration order.
    ScratchFolder folder;
    const std::string library = folder.File("model.so");
    const std::string equations = folder.File("model.dyn");
    const std::string project = folder.File("p.qvp");
    std::vector<StoredDataSet> saved;
    std::string savedBytes;
};

// ---- the stored part that could not be used -----------------------------------------

TEST_F(ProjectLibraryTest, ASaveWhileTheSimulationIsUnusableKeepsEveryDataSet)
{
    const std::string aside = folder.File("aside");
    // Each case spoils the simulation after the project was saved and mends it before the project
    // is opened elsewhere. The messages tell the cases apart: a missing file and changed counts
    // are reported, while declining the library gives no message.
    const struct {
        const char* what;
        bool library;  // else the equation file
        std::function<void()> spoil;
        std::function<void()> mend;
        std::vector<std::string> messages;
    } cases[] = {
        {"the library is missing", true, [&] { fs::rename(library, aside); },
         [&] { fs::rename(aside, library); }, {kinovo::texts::unableToLoadSimulation}},
        {"the user declines the library", true,
         [&] {
             // MakeProject loaded this library by hand, which already counts as a yes, so that
             // answer must be forgotten first. The no comes second because ForgetHost sets the
             // answer to yes.
             ForgetHost();
             host.libraryLoadAnswer = false;
         },
         [] {}, {}},
        {"the equation file is missing", false, [&] { fs::rename(equations, aside); },
         [&] { fs::rename(aside, equations); }, {kinovo::texts::unableToLoadSimulation}},
        {"the simulation has another parameter now", false,
         [&] {
             // The original is moved away rather than overwritten, so that mend can bring it back.
             fs::rename(equations, aside);
             fs::copy_file(Fixture("oscillator_extra_param.dyn"), equations);
         },
         [&] {
             fs::remove(equations);
             fs::rename(aside, equations);
         },
         {kinovo::texts::countMismatch}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetHost();
        MakeProject(c.library ? library : equations, true);
        c.spoil();

        ASSERT_TRUE(document.OnOpenDocument(project));
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(document.UnusedStoredDataSets(), 2);
        // No question, since the stored DataSets are written back and nothing would be lost.
        EXPECT_FALSE(document.SaveAsksFirst(project));
        document.OnPlaybackSpeed(PlaybackClock::Fps10);  // what the document changed is saved
        ASSERT_TRUE(document.OnSaveDocument(project));
        // The same bytes as before but for the new speed, the last field of the header
        // (magic, "./model.so" or "./model.dyn", "./mass.geo", speed).
        const std::string resaved = ReadWholeFile(project);
        // Each path takes a length byte and its characters: 1 + 10 for "./model.so", 1 + 11 for
        // "./model.dyn", 1 + 10 for "./mass.geo". The header thus ends at 7 + 11 + 11 + 4 = 33
        // with the library and at 34 with the equation file.
        const std::size_t headerEnd = 7 + (c.library ? 11 : 12) + 11 + 4;
        ASSERT_EQ(resaved.size(), savedBytes.size());
        EXPECT_EQ(resaved.substr(headerEnd), savedBytes.substr(headerEnd));
        // Looks at the first of the four speed bytes, which holds the value of a small number in
        // little-endian order.
        EXPECT_EQ(resaved[headerEnd - 4], PlaybackClock::Fps10);
        document.OnNewDocument();

        c.mend();
        // With the simulation back, the file written while it was unusable must yield both
        // DataSets, along with the solver settings checked inside the helper.
        EXPECT_EQ(OpenElsewhere(), saved);
        fs::remove(project);
        // The target has to go first, because copy_file without options fails when it exists. The
        // next case then starts from fresh fixtures.
        fs::remove(c.library ? library : equations);
        fs::copy_file(c.library ? FixtureLibrary("doc_spring.so") : Fixture("oscillator.dyn"),
                      c.library ? library : equations);
    }
}

TEST_F(ProjectLibraryTest, TheKeptPartIsWrittenBackByteForByte)
{
    MakeProject(library);
    // The library stays away for the rest of the test, so both saves below can only write what was
    // kept from the file.
    fs::rename(library, folder.File("aside"));
    ASSERT_TRUE(document.OnOpenDocument(project));
    ASSERT_TRUE(document.OnSaveDocument(project));
    EXPECT_EQ(ReadWholeFile(project), savedBytes);
    // Saved elsewhere, the relative paths follow the new folder and the part stays as it was.
    fs::create_directory(folder.File("sub"));
    // Saving elsewhere comes after the save in place, so the kept part must survive a first save
    // to be written a second time.
    ASSERT_TRUE(document.OnSaveDocument(folder.File("sub/q.qvp")));
    const std::string moved = ReadWholeFile(folder.File("sub/q.qvp"));
    // magic (7), the simulation path (1 + 10 or 1 + 11), no geometry (1), speed (4)
    const std::size_t headerHere = 7 + 11 + 1 + 4;
    // "../model.so" is one character longer than "./model.so", so this header ends at 24 instead
    // of 23, and everything behind it must match from there.
    const std::size_t headerThere = 7 + 12 + 1 + 4;
    // 0x0b is the length byte, 11 for the characters of "../model.so". The escape ends at the dot,
    // which is not a hex digit.
    EXPECT_EQ(moved.substr(7, 12), "\x0b../model.so");
    EXPECT_EQ(moved.substr(headerThere), savedBytes.substr(headerHere));
}

TEST_F(ProjectLibraryTest, NewRowsOrAnotherSimulationMakeSaveAskBeforeDroppingTheStoredPart)
{
    const std::string question =
        "The simulation of this project could not be loaded; saving now drops its 2 DataSets. Save anyway?";
    // Two ways to give the document contents that compete with the stored part: new rows, or a
    // different simulation.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"rows of the rebuilt simulation", [&] { RunToEnd(); }},
        {"another simulation loaded", [&] { ASSERT_TRUE(document.OnLoadSimulation(Fixture("blowup.dyn"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeProject(equations);
        // One parameter more than the stored DataSets have: they cannot be used, but the
        // simulation itself can still run, which the first case needs.
        fs::copy_file(Fixture("oscillator_extra_param.dyn"), equations, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(document.OnOpenDocument(project));
        c.change();

        // Asking depends on the target: only writing over the project file itself would lose the 2
        // DataSets.
        ASSERT_TRUE(document.SaveAsksFirst(project));
        EXPECT_EQ(document.SaveQuestion(), question);
        EXPECT_FALSE(document.OnSaveDocument(project));  // not confirmed: nothing written
        EXPECT_EQ(ReadWholeFile(project), savedBytes);

        // Save As elsewhere needs no question and leaves the project file as it is.
        const std::string other = folder.File("other.qvp");
        EXPECT_FALSE(document.SaveAsksFirst(other));
        ASSERT_TRUE(document.OnSaveDocument(other));
        EXPECT_EQ(ReadWholeFile(project), savedBytes);
        // The new file holds the document as it is now, so it no longer asks.
        EXPECT_FALSE(document.SaveAsksFirst(other));
        EXPECT_EQ(document.UnusedStoredDataSets(), 0);

        // The save to the other file ended the document's hold on the stored part, so the project
        // is opened and changed again to get back to the state that asks.
        ASSERT_TRUE(document.OnOpenDocument(project));
        c.change();
        ASSERT_TRUE(document.OnSaveDocument(project, true));  // confirmed
        EXPECT_NE(ReadWholeFile(project), savedBytes);
        EXPECT_FALSE(document.SaveAsksFirst(project));
        document.OnNewDocument();
        // MakeProject of the next case needs the original equations, and without
        // overwrite_existing the copy would fail on the file already there.
        fs::copy_file(Fixture("oscillator.dyn"), equations, fs::copy_options::overwrite_existing);
        fs::remove(other);
    }
}

TEST_F(ProjectLibraryTest, TheReaderOpensAProjectSavedWithoutItsSimulation)
{
    // A failed Load Simulation remembers the path; the project saved then names it, with
    // nothing after the playback speed. Once the file is there the project opens with it.
    fs::rename(library, folder.File("aside"));
    EXPECT_FALSE(document.OnLoadSimulation(library));
    ASSERT_TRUE(document.OnSaveDocument(project));
    fs::rename(folder.File("aside"), library);
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_TRUE(document.HasSimulation());
    // The file has no stored DataSets, so the simulation comes up as if newly loaded: one DataSet
    // without rows and a total time of 10.0.
    EXPECT_EQ(document.Simulation()->dataSets.size(), 1u);
    EXPECT_EQ(document.RowCount(), 0);
    EXPECT_EQ(document.totalTime, 10.0);
}

// ---- asking before a project runs a library ---------------------------------------------

TEST_F(ProjectLibraryTest, AProjectAsksOnceBeforeItLoadsALibrary)
{
    MakeProject(library);
    const std::string libraryQuestion = "This project runs the compiled model library '" + library + "'. Load it?";
    EXPECT_EQ(kinovo::LibraryLoadQuestion(library), libraryQuestion);
    // MakeProject loaded the library by hand; with that yes still remembered the first step would
    // not ask.
    ForgetHost();

    // Appended bytes change the content that the answer is tied to, while the library can still be
    // loaded, as the last step shows.
    const auto changeLibrary = [&] { std::ofstream(library, std::ios::app) << "rebuilt"; };
    // The order matters, since each step starts from the answer the previous one left. Steps that
    // should not ask give the host the opposite answer: in the second it would say no, yet the
    // library loads because of the earlier yes.
    const struct {
        const char* what;
        std::function<void()> before;
        bool answer;
        bool asks;
        bool loads;
    } steps[] = {
        {"the first open asks", [] {}, true, true, true},
        {"the answer is remembered", [] {}, false, false, true},
        {"a changed library asks again", changeLibrary, false, true, false},
        {"a no is remembered too", [] {}, true, false, false},
        {"another change asks again", changeLibrary, true, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        host.libraryLoadQuestions.clear();
        host.messages.clear();
        host.libraryLoadAnswer = step.answer;
        ASSERT_TRUE(document.OnOpenDocument(project));
        EXPECT_EQ(host.libraryLoadQuestions, step.asks ? std::vector<std::string>{library} : std::vector<std::string>{});
        EXPECT_EQ(document.HasSimulation(), step.loads);
        EXPECT_TRUE(host.messages.empty());  // a refusal is no error
        // The path survives a refusal, so the project still names its library and can ask again
        // later.
        EXPECT_EQ(document.simulationPath, library);
        // A refused library leaves both stored DataSets unused but kept; a loaded one takes them
        // over, leaving 0.
        EXPECT_EQ(document.UnusedStoredDataSets(), step.loads ? 0 : 2);
    }
    // The refusal goes to the log only. The log is not cleared between steps, so one entry from
    // either refusal is enough.
    EXPECT_TRUE(log.Has("The compiled model library was not loaded: " + library));
}

TEST_F(ProjectLibraryTest, WhatNeedsNoQuestion)
{
    const struct {
        const char* what;
        std::function<void()> prepare;
        bool loads;
    } cases[] = {
        {"an equation file", [&] { MakeProject(equations); }, true},
        {"a library the user loaded himself",
         [&] {
             MakeProject(library);
             // Drops the yes from MakeProject, so that only the load in the next line can be the
             // reason for not asking.
             ForgetHost();
             ASSERT_TRUE(document.OnLoadSimulation(library));
         },
         true},
        {"a library reloaded by the user after a change",
         [&] {
             MakeProject(library);
             // The new content has no answer of its own yet. The reload by hand supplies it, so
             // opening the project afterwards stays quiet.
             std::ofstream(library, std::ios::app) << "rebuilt";
             ASSERT_TRUE(document.OnReloadSimulation());
         },
         true},
        {"a missing library",
         [&] {
             MakeProject(library);
             ForgetHost();
             // The answer was forgotten too, so the silence comes from the missing file: there is
             // nothing to run and so nothing to ask.
             fs::remove(library);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetHost();
        c.prepare();
        // Cleared after the preparation, so that only questions from opening the project count.
        host.libraryLoadQuestions.clear();
        ASSERT_TRUE(document.OnOpenDocument(project));
        EXPECT_TRUE(host.libraryLoadQuestions.empty());
        EXPECT_EQ(document.HasSimulation(), c.loads);
        document.OnNewDocument();
        fs::remove(project);
        // Does not throw when the file is already gone, as after the last case.
        fs::remove(library);
        fs::copy_file(FixtureLibrary("doc_spring.so"), library);
    }
}

TEST_F(ProjectLibraryTest, AHostThatCannotAskRefuses)
{
    // The qualified call skips HeadlessHost's answer and runs the base class's own, which a host
    // without a way to ask inherits. That default is a no: the project opens without its
    // simulation and keeps its 2 DataSets.
    struct SilentHost : HeadlessHost {
        bool ConfirmLibraryLoad(const std::string& path) override { return DocumentHost::ConfirmLibraryLoad(path); }
    };
    MakeProject(library);
    SilentHost silent;
    CQuorvaDoc opened(silent);
    ASSERT_TRUE(opened.OnOpenDocument(project));
    EXPECT_FALSE(opened.HasSimulation());
    EXPECT_EQ(opened.UnusedStoredDataSets(), 2);
}

} // namespace
