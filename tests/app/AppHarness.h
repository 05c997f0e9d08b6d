/*
 * Builds the whole application for a window test and drives it as a user would. `Start` hands the
 * application object a settings store and a prompt script and keeps raw pointers to both, so a
 * test can queue answers before it triggers a command and afterwards read what was asked or
 * stored. Commands go through the frame's actions, with the frame refreshed first and pending
 * events processed after. The raw pointers are usable only while the application object lives, so
 * `TearDown` checks for unscripted questions before it destroys that object.
 */
#pragma once
// A real main window for the window tests: the application object with settings in
// memory and every question answered from a script instead of a modal box.

#include "app/CommandIds.h"
#include "app/LogBar.h"
#include "app/MainFrame.h"
#include "app/PlaybackSlider.h"
#include "app/QuorvaVisualApp.h"
#include "app/UserPrompts.h"
#include "document/QuorvaDoc.h"
#include "document/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// Answers in the order queued; a question with nothing queued is counted as unexpected
// and answered with Cancel.
class ScriptedPrompts : public UserPrompts {
public:
    std::vector<QString> messages;
    std::vector<QString> questions;
    std::vector<FileRequest> fileRequests;
    std::deque<bool> okCancelAnswers;
    std::deque<bool> yesNoAnswers;
    std::deque<SaveAnswer> saveAnswers;
    std::deque<QString> fileAnswers;  // an empty path cancels the dialog
    std::deque<StartAnswer> startAnswers;
    std::deque<bool> continueAnswers;
    int saveQuestions = 0;
    int unexpected = 0;

    // A message needs no answer, so it is recorded but never counted as unexpected.
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }
    bool AskOkCancel(QWidget*, const QString& text) override
    {
        questions.push_back(text);
        return Take(okCancelAnswers, false);
    }
    bool AskYesNo(QWidget*, const QString& text) override
    {
        questions.push_back(text);
        return Take(yesNoAnswers, false);
    }
    SaveAnswer AskSaveChanges(QWidget*, const QString& name) override
    {
        ++saveQuestions;
        questions.push_back(QStringLiteral("Save changes to %1?").arg(name));
        return Take(saveAnswers, SaveAnswer::Cancel);
    }
    std::optional<QString> ChooseFile(QWidget*, const FileRequest& request) override
    {
        fileRequests.push_back(request);
        // An empty scripted path and an empty queue both come out as no file, but only the empty
        // queue raises `unexpected`.
        const QString path = Take(fileAnswers, QString());
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    StartAnswer AskStart(QWidget*) override { return Take(startAnswers, StartAnswer::Cancel); }
    bool AskContinue(QWidget*) override { return Take(continueAnswers, false); }

private:
    // Each kind of question has its own queue, so the order of answers holds only within one kind.
    // An empty queue does not stop the test here; the count makes it fail in `TearDown`.
    template <class T>
    T Take(std::deque<T>& answers, T fallback)
    {
        if (answers.empty()) {
            ++unexpected;
            return fallback;
        }
        // Copied out first, because pop_front destroys the element that front() refers to.
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { Start(false); }

    void Start(bool splash)
    {
        auto store = std::make_unique<MemorySettingsStore>();
        // The raw pointer is taken before the move, since the unique_ptr is null once the
        // application object has been given it.
        settings = store.get();
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        app = std::make_unique<CQuorvaVisualApp>(std::move(store), std::move(scripted));
        ASSERT_TRUE(app->InitInstance(splash));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->Frame()));
        ASSERT_TRUE(projectFolder.isValid());
        CopyExample();
    }

    void TearDown() override
    {
        // The check on `prompts` sits inside this condition because the recorder was handed to the
        // application object and may be gone with it. For the same reason the count is read before
        // the reset.
        if (app) {
            if (CQuorvaDoc* document = app->Document()) {
                document->SetModifiedFlag(false);
                document->OnStopSimulation();
            }
            EXPECT_EQ(prompts->unexpected, 0) << "a question was asked that the test did not expect";
            app.reset();
        }
    }

    // The pendulum example in a scratch folder, so that saving it changes nothing shared.
    void CopyExample()
    {
        for (const char* name : {"pendulum.qvp", "pendulum.dyn", "pendulum.geo"}) {
            // QFile::copy does not overwrite, so a second call would keep copies that a test has
            // already changed.
            QFile::copy(QStringLiteral(KINOVO_EXAMPLES "/pendulum/") + name, projectFolder.filePath(name));
        }
    }
    QString ExampleProject() const { return projectFolder.filePath(QStringLiteral("pendulum.qvp")); }

    CMainFrame& Frame() const { return *app->Frame(); }
    CQuorvaDoc* Document() const { return app->Document(); }

    // A command as the user gives it: through its QAction.
    void Trigger(int id)
    {
        // A disabled QAction ignores trigger(), so its state must first be brought in line with
        // the document.
        Frame().RefreshNow();
        Frame().Action(id)->trigger();
        QCoreApplication::processEvents();
    }
    bool Enabled(int id) const
    {
        Frame().RefreshNow();
        return Frame().Action(id)->isEnabled();
    }
    bool Checked(int id) const
    {
        Frame().RefreshNow();
        return Frame().Action(id)->isChecked();
    }
    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* menu : Frame().menuBar()->actions()) {
            titles << menu->text();
        }
        return titles;
    }
    int WindowCount() const
    {
        int count = 0;
        for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
            // isHidden() tells whether the window itself was hidden, so a minimised window still
            // counts.
            count += window->isHidden() ? 0 : 1;
        }
        return count;
    }
    QStringList LogLines() const
    {
        QCoreApplication::processEvents();
        QStringList lines;
        auto* bar = static_cast<CLogBar*>(Frame().LogBar());
        for (int i = 0; i < bar->List()->count(); ++i) {
            lines << bar->List()->item(i)->text();
        }
        return lines;
    }

    void OpenExample()
    {
        // Queued before the trigger, because the file question is asked while the command runs.
        prompts->fileAnswers.push_back(ExampleProject());
        Trigger(kinovo::cmd::FileOpen);
        ASSERT_NE(Document(), nullptr);
        ASSERT_TRUE(Document()->HasSimulation());
    }

    // Runs until the run-end notice has come through the window's notification path.
    void RunToEnd(std::optional<StartAnswer> answer = StartAnswer::ClearCurrentDataSet)
    {
        // Queued only if this start will ask; otherwise the answer would stay in the queue and be
        // taken by a later start. Pass nullopt to queue nothing, for instance when the test has
        // scripted its own answer.
        if (answer && Document()->StartAsksFirst()) {
            prompts->startAnswers.push_back(*answer);
        }
        Trigger(kinovo::cmd::SimStart);
        // The selection reaches the row count only through the row notices.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                // Both conditions are awaited because the controller can be idle while notices are
                // still on their way. Events keep running during the wait, which gives up after 20
                // seconds.
                return Document()->ControllerIdle() && Frame().PlaybackSlider()->SelectionEnd() == Document()->RowCount();
            },
            20000));
        QTest::qWait(10);  // the refresh that follows the last notice
    }

    // Saves the main window as KINOVO_SCREENSHOTS/<name>.png when that folder is set.
    void Screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QCoreApplication::processEvents();
            Frame().RefreshNow();
            Frame().grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // Each menu of the menu bar as KINOVO_SCREENSHOTS/<prefix>-<n>.png.
    void MenuScreenshots(const QString& prefix)
    {
        const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS");
        if (folder.isEmpty()) {
            return;
        }
        int n = 0;
        Frame().RefreshNow();
        for (QAction* item : Frame().menuBar()->actions()) {
            QMenu* menu = item->menu();
            // popup() returns at once, unlike exec(), so the open menu can be grabbed and hidden
            // here.
            menu->popup(Frame().mapToGlobal(QPoint(40, 40)));
            QCoreApplication::processEvents();
            // Numbering starts at 1: the prefix "main" gives main-1.png, then main-2.png.
            menu->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(prefix).arg(++n)));
            menu->hide();
        }
    }

    // Declared before `app` and so destroyed after it: the folder outlasts the application object
    // that works in it.
    QTemporaryDir projectFolder;
    std::unique_ptr<CQuorvaVisualApp> app;
    MemorySettingsStore* settings = nullptr;
    ScriptedPrompts* prompts = nullptr;
};
