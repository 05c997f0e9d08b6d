// The frame's smaller parts: command line, file filters, the editor choice, the recent
// project list and the QSettings store.

#include "app/CommandLine.h"
#include "app/EditorCommand.h"
#include "app/FileFilters.h"
#include "app/QSettingsStore.h"
#include "app/RecentProjects.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each row pairs an argument list, without the program name, with the expected action and path. A
// lone --open is accepted while --open= is an error, -platform passes together with its value, and
// an unknown option is an error that leaves openPath empty, even after a valid --open.
TEST(CommandLineTest, OnlyOpenOpensAProject)
{
    struct Case {
        std::vector<std::string> arguments;
        CommandLine::Action action;
        std::string openPath;
    };
    const std::vector<Case> cases{
        {{}, CommandLine::Action::Run, ""},
        {{"project.qvp"}, CommandLine::Action::Run, ""},  // a bare file name opens nothing
        {{"--open", "a.qvp"}, CommandLine::Action::Run, "a.qvp"},
        {{"--open=b.qvp"}, CommandLine::Action::Run, "b.qvp"},
        {{"-platform", "xcb", "--open", "c.qvp"}, CommandLine::Action::Run, "c.qvp"},
        {{"--help"}, CommandLine::Action::Help, ""},
        {{"--version"}, CommandLine::Action::Version, ""},
        {{"--open"}, CommandLine::Action::Run, ""},  // the desktop entry's "--open %f" without a file
        {{"project.qvp", "--open"}, CommandLine::Action::Run, ""},
        {{"--open="}, CommandLine::Action::Error, ""},
        {{"--bogus"}, CommandLine::Action::Error, ""},
        {{"--open", "a.qvp", "-x"}, CommandLine::Action::Error, ""},
    };
    for (const Case& entry : cases) {
        const CommandLine parsed = ParseCommandLine(entry.arguments);
        EXPECT_EQ(parsed.action, entry.action) << ::testing::PrintToString(entry.arguments);
        EXPECT_EQ(parsed.openPath, entry.openPath) << ::testing::PrintToString(entry.arguments);
    }
    // Only the offending option is looked for, so the wording of the message may change.
    EXPECT_NE(ParseCommandLine({"--bogus"}).error.find("--bogus"), std::string::npos);
}

TEST(FileFilterTest, PipeFiltersBecomeQtFilters)
{
    // Descriptions and patterns alternate between the bars. The converted patterns replace the old
    // parentheses, the extra *.so joins the first entry only, and *.* becomes * so that names
    // without a dot match too.
    EXPECT_EQ(QtFileFilter("Simulation Library Files (*.dll,*.dyn)|*.dll;*.dyn|All Files (*.*)|*.*||", {"*.so"}),
              "Simulation Library Files (*.dll *.dyn *.so);;All Files (*)");
    EXPECT_EQ(QtFileFilter("Matlab Mat Files (*.mat)|*.mat|All Files (*.*)|*.*||"),
              "Matlab Mat Files (*.mat);;All Files (*)");
    EXPECT_EQ(QtFileFilter("Plain|*.txt||"), "Plain (*.txt)");
}

TEST(EditorTest, VisualThenEditorThenTheDesktop)
{
    struct Case {
        QString visual;
        QString editor;
        bool desktop;
        QString program;
        QStringList arguments;
    };
    const QString file = "/p/model file.dyn";
    // The first word is the program and further words go before the file. Terminal editors are
    // started through x-terminal-emulator -e and are recognised even with a full path; emacs
    // counts as one only with -nw. A value of blanks counts as unset, so the choice falls to the
    // editor column.
    const std::vector<Case> cases{
        {"", "", true, "", {}},
        {"gedit", "vim", false, "gedit", {file}},
        {"", "kate -n", false, "kate", {"-n", file}},
        {"", "vim", false, "x-terminal-emulator", {"-e", "vim", file}},
        {"nano", "", false, "x-terminal-emulator", {"-e", "nano", file}},
        {"/usr/bin/nvim", "", false, "x-terminal-emulator", {"-e", "/usr/bin/nvim", file}},
        {"emacs -nw", "", false, "x-terminal-emulator", {"-e", "emacs", "-nw", file}},
        {"emacs", "", false, "emacs", {file}},
        {"  ", "micro", false, "x-terminal-emulator", {"-e", "micro", file}},
        // A path is one argument, whatever it holds; nothing goes through a shell.
        {"gedit", "", false, "gedit", {"/tmp/a; rm -rf x.dyn"}},
    };
    for (const Case& entry : cases) {
        // A row whose last argument is not the common file supplies its own path there, as the
        // last row does. The first row has no arguments, so back() must not be called on it.
        const QString path = entry.arguments.isEmpty() || entry.arguments.back() == file ? file : entry.arguments.back();
        const EditorCommand command = ChooseEditor(entry.visual, entry.editor, path);
        EXPECT_EQ(command.useDesktopHandler, entry.desktop) << entry.visual.toStdString() << "|" << entry.editor.toStdString();
        EXPECT_EQ(command.program, entry.program) << entry.visual.toStdString();
        EXPECT_EQ(command.arguments, entry.arguments) << entry.visual.toStdString();
    }
}

TEST(RecentProjectsTest, KeepsFourNewestFirstWithoutDuplicates)
{
    MemorySettingsStore settings;
    {
        RecentProjects recent(settings);
        for (const char* path : {"/a.qvp", "/b.qvp", "/c.qvp", "/d.qvp", "/e.qvp", "/c.qvp"}) {
            recent.Add(path);
        }
        // The fifth path pushes /a.qvp out, leaving e, d, c, b; adding /c.qvp again moves it to
        // the front instead of listing it twice.
        EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/c.qvp", "/e.qvp", "/d.qvp", "/b.qvp"}));
        // Positions count from 0, so this removes /e.qvp.
        recent.Remove(1);
    }
    RecentProjects reloaded(settings);
    EXPECT_EQ(reloaded.Entries(), (std::vector<std::string>{"/c.qvp", "/d.qvp", "/b.qvp"}));
    // Three entries are left after the removal, so the fourth slot must not keep its old path.
    EXPECT_EQ(settings.ReadText("Recent File List", "File4"), "");
}

TEST(QSettingsStoreTest, KeepsTextsAndGivesDefaultsForWhatWasNeverWritten)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("Kinovo.conf");
    {
        QSettingsStore store(file);
        // Nothing has been written yet, so these are defaults, and the text keeps its leading
        // blanks. SimulationDir has no default, so Read gives an empty optional.
        EXPECT_EQ(store.ReadText("GLSettings", "front"), "   0.5");
        EXPECT_EQ(store.ReadInt("Settings", "Precision"), 3);
        EXPECT_FALSE(store.Read("Settings", "SimulationDir").has_value());
        store.Write("GLSettings", "back", "   12.000000");
        store.WriteInt("Settings", "Precision", 5);
        store.Write("Settings", "SimulationDir", "/home/u/models/");
        store.Write("Settings", "ComponentDir", "/home/u/a, b; c=\"d\"/");
        store.Write("Recent File List", "File1", "/home/u/ü nicode/p.qvp");
    }
    // The block above has destroyed the first store, so the checks run on a second one opened on
    // the same file.
    QSettingsStore reopened(file);
    EXPECT_EQ(reopened.ReadText("GLSettings", "back"), "   12.000000");  // leading blanks kept
    EXPECT_EQ(reopened.ReadInt("Settings", "Precision"), 5);
    EXPECT_EQ(reopened.ReadText("Settings", "SimulationDir"), "/home/u/models/");
    // Commas, quotes and non-ASCII paths come back as they were written.
    EXPECT_EQ(reopened.ReadText("Settings", "ComponentDir"), "/home/u/a, b; c=\"d\"/");
    EXPECT_EQ(reopened.ReadText("Recent File List", "File1"), "/home/u/ü nicode/p.qvp");
    // Reading the file with plain QSettings pins the INI format and the group/key naming.
    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value("Settings/Precision").toString(), "5");
}
