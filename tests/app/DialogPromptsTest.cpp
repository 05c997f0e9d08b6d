// The dialogs' prompts when no test replaces them: real message boxes.

#include "AppTestSupport.h"

#include <QMessageBox>

#include <ostream>
#include <string>

namespace {

using kinovo::test::ModalWatch;

// Reads the message box that comes up and closes it with `button`.
class BoxReader {
public:
    // The handler runs while the prompt call is still blocked in its modal box, so it must read
    // what the test needs and then click; the click is what lets that call return.
    explicit BoxReader(QMessageBox::StandardButton button)
        : watch([this, button](QWidget* modal) {
              auto* box = qobject_cast<QMessageBox*>(modal);
              ASSERT_NE(box, nullptr);
              text = box->text();
              buttons = box->standardButtons();
              // A failed assertion here leaves just the handler, not the test, and a missing
              // button means no click is made.
              ASSERT_NE(box->button(button), nullptr);
              QTest::mouseClick(box->button(button), Qt::LeftButton);
          })
    {
    }
    bool Ran() const { return watch.Ran(); }

    QString text;
    QMessageBox::StandardButtons buttons;

private:
    // Declared last so that the text and buttons exist before the watch can call back through
    // `this`, and outlive it on destruction.
    ModalWatch watch;
};

struct BoxAnswer {
    QMessageBox::StandardButton button;
    bool expected;
};

// How a case shows in test listings.
void PrintTo(const BoxAnswer& answer, std::ostream* out)
{
    *out << (answer.expected ? "Ok" : "Cancel");
}

class MessageBoxPromptTest : public ::testing::TestWithParam<BoxAnswer> {};

TEST_P(MessageBoxPromptTest, TheQuestionIsAnOkCancelBoxWithTheTextAndGivesTheAnswer)
{
    // The reader must exist before the prompt is asked, because the next line does not return
    // until a button closes the box.
    BoxReader reader(GetParam().button);
    const bool answer = kinovo::MessageBoxPrompts().askOkCancel(nullptr, "Are you sure you want to delete the DataSet?");
    EXPECT_TRUE(reader.Ran());
    EXPECT_EQ(reader.text, "Are you sure you want to delete the DataSet?");
    EXPECT_EQ(reader.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(answer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxPromptTest,
                         ::testing::Values(BoxAnswer{QMessageBox::Ok, true}, BoxAnswer{QMessageBox::Cancel, false}),
                         [](const ::testing::TestParamInfo<BoxAnswer>& info) {
                             // GoogleTest needs these names to be unique and free of spaces or
                             // punctuation, which the two words satisfy.
                             return std::string(info.param.expected ? "Ok" : "Cancel");
                         });

TEST(MessageBoxPrompts, TheWarningIsAnOkBoxWithTheText)
{
    BoxReader reader(QMessageBox::Ok);
    kinovo::Prompts().warn(nullptr, "Please enter a number for \"AbsTol\".");
    EXPECT_TRUE(reader.Ran());
    EXPECT_EQ(reader.text, "Please enter a number for \"AbsTol\".");
    EXPECT_EQ(reader.buttons, QMessageBox::Ok);
}

} // namespace
