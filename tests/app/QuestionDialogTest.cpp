// The Start Simulation and Warning! questions, and the DataSet Comment dialog's limit.

#include "AppTestSupport.h"

#include "app/dialogs/DataSetComment.h"
#include "app/dialogs/SimulateContinue.h"
#include "app/dialogs/SimulateStart.h"
#include "document/QuorvaDoc.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <memory>
#include <ostream>
#include <string>

namespace {

using kinovo::test::ButtonWithText;
using kinovo::test::ModalWatch;

enum class Question { Start, Continue };

// Each test makes its own dialog from the enum. The cases themselves hold no widgets, which could
// not be created before the QApplication exists.
std::unique_ptr<QDialog> MakeQuestion(Question which)
{
    if (which == Question::Start) {
        return std::make_unique<CSimulateStart>();
    }
    return std::make_unique<CSimulateContinue>();
}

struct AnswerCase {
    Question question;
    const char* button;  // nullptr: Escape
    // What exec() must return. Cancelling gives 2 in both dialogs, not QDialog::Rejected, which is
    // 0; Escape has to give the same 2 as the button.
    int result;
};

// How a case shows in test listings.
void PrintTo(const AnswerCase& answer, std::ostream* out)
{
    *out << (answer.button != nullptr ? answer.button : "Escape") << " gives " << answer.result;
}

class QuestionAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(QuestionAnswerTest, EachButtonClosesTheQuestionWithItsOwnResult)
{
    const AnswerCase& answer = GetParam();
    std::unique_ptr<QDialog> dialog = MakeQuestion(answer.question);
    // Has to be set up before exec(), which blocks in its own event loop until the dialog closes.
    // The callback then works on the open dialog from inside that loop.
    ModalWatch watch([&](QWidget* modal) {
        if (answer.button == nullptr) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        // The text is compared with its ampersand, which marks the shortcut letter, so a changed
        // shortcut fails here as well.
        QPushButton* button = ButtonWithText(modal, QString::fromLatin1(answer.button));
        ASSERT_NE(button, nullptr) << answer.button;
        QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(dialog->exec(), answer.result);
    // Confirms that the result came from the callback and not from a dialog that closed by itself.
    EXPECT_TRUE(watch.Ran());
}

// Button texts hold characters not allowed in test names, so cases are named by question and
// index. The index runs on over both questions: Start_0 to Start_3, then Continue_4 to Continue_6.
INSTANTIATE_TEST_SUITE_P(
    Buttons, QuestionAnswerTest,
    ::testing::Values(AnswerCase{Question::Start, "Create &new DataSet", 1027},
                      AnswerCase{Question::Start, "C&lear current DataSet", 1031},
                      AnswerCase{Question::Start, "Cancel", 2},
                      AnswerCase{Question::Start, nullptr, 2},
                      AnswerCase{Question::Continue, "&Append to current DataSet", 1034},
                      AnswerCase{Question::Continue, "&Cancel", 2},
                      AnswerCase{Question::Continue, nullptr, 2}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) {
        return std::string(info.param.question == Question::Start ? "Start_" : "Continue_") +
               std::to_string(info.index);
    });

TEST(QuestionDialogs, CaptionsAndQuestionsAreTheDocumentsTexts)
{
    CSimulateStart start;
    EXPECT_EQ(start.windowTitle(), "Start Simulation");
    EXPECT_EQ(start.findChild<QLabel*>()->text(), kinovo::texts::startQuestion);
    // Ties the enum to the number the button returns in the cases above; changing one without the
    // other breaks the answer.
    EXPECT_EQ(static_cast<int>(StartAnswer::CreateNewDataSet), 1027);
    kinovo::test::SaveScreenshot(&start, "start");

    CSimulateContinue warning;
    EXPECT_EQ(warning.windowTitle(), "Warning!");
    // The warning says that the edits it warns about are not used.
    EXPECT_EQ(warning.findChild<QLabel*>()->text(),
              QStringLiteral("You have modified the current state, timestep and/or parameters. What would you like "
                             "to do? Your edits are not used: the run continues from the last stored row."));
    kinovo::test::SaveScreenshot(&warning, "continue");
}

TEST(QuestionDialogs, ReturnStartsTheDefaultChoice)
{
    CSimulateStart start;
    ModalWatch watch([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    // 1027 is the result of "Create new DataSet", so Return must not start the choice that clears
    // data.
    EXPECT_EQ(start.exec(), 1027);
}

class CommentTest : public ::testing::Test {
protected:
    QPlainTextEdit* Edit(CDataSetComment& dialog) { return dialog.findChild<QPlainTextEdit*>("comment"); }
    // Made afresh for each test, so the warnings counted are those of that test alone.
    kinovo::test::PromptRecorder prompts;
};

TEST_F(CommentTest, GivesTheEditedTextOnOk)
{
    CDataSetComment dialog("run 1");
    dialog.show();
    QPlainTextEdit* edit = Edit(dialog);
    // The text cursor starts at the front; without this the typed words would come before "run 1".
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, ", two lines");
    // Return inside the editor adds a line and must not press the default button. It comes back as
    // a plain "\n" in the comment.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "second");
    kinovo::test::ClickOk(&dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Comment(), "run 1, two lines\nsecond");
    kinovo::test::SaveScreenshot(&dialog, "comment");
}

TEST_F(CommentTest, TypingStopsAt256Characters)
{
    CDataSetComment dialog(std::string(250, 'a'));
    dialog.show();
    QPlainTextEdit* edit = Edit(dialog);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "bcdefghij");
    // 250 characters leave room for 6: of the nine typed, "bcdefg" stays and "hij" is dropped.
    EXPECT_EQ(dialog.Comment(), std::string(250, 'a') + "bcdefg");
    kinovo::test::ClickOk(&dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CommentTest, APasteInTheMiddleKeepsOnlyWhatFits)
{
    // 100 + 150 = 250 characters, again with room for 6. The two letters show on which side of the
    // insertion any text was lost.
    CDataSetComment dialog(std::string(100, 'a') + std::string(150, 'z'));
    dialog.show();
    QPlainTextEdit* edit = Edit(dialog);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(100);
    edit->setTextCursor(cursor);
    QApplication::clipboard()->setText("0123456789");
    edit->paste();
    // The paste is cut from 10 characters to its first 6, while the text behind it stays whole.
    EXPECT_EQ(dialog.Comment(), std::string(100, 'a') + "012345" + std::string(150, 'z'));
    // The cursor ends behind what was really inserted, 100 + 6, and not behind the full paste.
    EXPECT_EQ(edit->textCursor().position(), 106);
}

TEST_F(CommentTest, ALongerCommentFromAFileIsShownWholeAndOkAsksToShortenIt)
{
    const std::string longComment(300, 'x');
    CDataSetComment dialog(longComment);
    dialog.show();
    EXPECT_EQ(dialog.Comment(), longComment);
    kinovo::test::ClickOk(&dialog);
    // Fatal, because front() on an empty list below would be undefined behaviour.
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings.front().contains("256"));
    EXPECT_TRUE(dialog.isVisible());

    QPlainTextEdit* edit = Edit(dialog);
    edit->moveCursor(QTextCursor::End);
    // 300 - 44 = 256, exactly the limit. Until the last key the text is still too long, so
    // deleting must work above the limit too.
    for (int i = 0; i < 44; ++i) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    kinovo::test::ClickOk(&dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Comment(), std::string(256, 'x'));
}

} // namespace
