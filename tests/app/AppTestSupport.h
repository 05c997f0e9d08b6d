#pragma once
// What the window tests share: the dialogs' message boxes replaced by a recorder that
// answers from a script, answering a modal dialog once it is up, and screenshots.

#include "app/dialogs/DialogPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kinovo::test {

// Records every warning and question the dialogs show; questions are answered from
// `answers` (OK when it runs out, which the test then sees as an extra question).
class PromptRecorder {
public:
    PromptRecorder()
    {
        Prompts().warn = [this](QWidget*, const QString& text) { warnings << text; };
        Prompts().askOkCancel = [this](QWidget*, const QString& text) {
            questions << text;
            if (answers.empty()) {
                return true;
            }
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
    ~PromptRecorder() { Prompts() = MessageBoxPrompts(); }
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    QStringList warnings;
    QStringList questions;
    std::deque<bool> answers;
};

// Runs `action` on the modal dialog as soon as one is shown (while the caller is inside
// its exec()). Should the action leave the dialog open, it is closed after a few seconds
// and the test fails rather than hangs.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget*)> action) : action(std::move(action))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !QTest::qWaitForWindowExposed(modal)) {
                return;
            }
            timer.stop();
            ran = true;
            this->action(modal);
            if (QApplication::activeModalWidget() == modal) {
                rescue.start(3000);
            }
        });
        QObject::connect(&rescue, &QTimer::timeout, [this] {
            rescue.stop();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the dialog stayed open after the test's action";
                dialog->reject();
            }
        });
        timer.start(5);
    }
    bool Ran() const { return ran; }

private:
    std::function<void(QWidget*)> action;
    QTimer timer;
    QTimer rescue;
    bool ran = false;
};

// Replaces a field's text as a user would: select all, type.
inline void TypeInto(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

inline QPushButton* StandardButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box != nullptr ? box->button(which) : nullptr;
}

inline void ClickOk(QWidget* dialog)
{
    QPushButton* ok = StandardButton(dialog, QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

// The button whose text is `text`, among `dialog`'s buttons.
inline QPushButton* ButtonWithText(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// With KINOVO_SCREENSHOTS set to a folder, saves a picture of `widget` there as
// <name>.png, for a look by eye.
inline void SaveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS");
    if (folder.isEmpty()) {
        return;
    }
    widget->show();
    QApplication::processEvents();
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace kinovo::test
