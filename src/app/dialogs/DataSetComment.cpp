#include "app/dialogs/DataSetComment.h"

#include "app/dialogs/DialogPrompts.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The span [start, start + length) of `now` that an edit inserted into `before`.
struct Insertion {
    qsizetype start = 0;
    qsizetype length = 0;
};

Insertion InsertedPart(const QString& before, const QString& now)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), now.size());
    while (prefix < shorter && before[prefix] == now[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    return {prefix, now.size() - prefix - suffix};
}

} // namespace

CDataSetComment::CDataSetComment(const std::string& comment, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("DataSet Comment"));
    edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("comment"));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setTabChangesFocus(true);
    // A comment read from a file may hold more than the limit: it is shown whole, and OK
    // asks for it to be shortened instead of cutting it silently.
    QString text = QString::fromStdString(comment);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(text);
    lastText = edit->toPlainText();
    connect(edit, &QPlainTextEdit::textChanged, this, &CDataSetComment::KeepWithinLimit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(buttons);
}

std::string CDataSetComment::Comment() const
{
    return edit->toPlainText().toStdString();
}

// Typing or pasting beyond the limit keeps only as much of the new text as fits.
void CDataSetComment::KeepWithinLimit()
{
    const QString now = edit->toPlainText();
    const qsizetype excess = now.size() - std::max<qsizetype>(maxLength, lastText.size());
    if (excess <= 0 || now.size() <= lastText.size()) {
        lastText = now;
        return;
    }
    const Insertion inserted = InsertedPart(lastText, now);
    qsizetype keep = std::max<qsizetype>(0, inserted.length - excess);
    // Never keep half of a surrogate pair.
    if (keep > 0 && now[inserted.start + keep - 1].isHighSurrogate()) {
        --keep;
    }
    QString limited = now;
    limited.remove(inserted.start + keep, inserted.length - keep);
    lastText = limited;
    const QSignalBlocker blocker(edit);
    edit->setPlainText(limited);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(static_cast<int>(inserted.start + keep));
    edit->setTextCursor(cursor);
}

void CDataSetComment::accept()
{
    if (edit->toPlainText().size() > maxLength) {
        kinovo::Prompts().warn(this, tr("The comment may hold at most %1 characters.").arg(maxLength));
        edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}
