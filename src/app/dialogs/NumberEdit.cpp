/*
 * Number fields that are checked on request, not while the user types. A dialog calls CheckedValue
 * or CheckedValues when it is confirmed; an empty result means that the user has already seen a
 * message and the dialog should stay open. SetValue remembers both the number and its text, which
 * is how an untouched field is recognised later.
 */
#include "app/dialogs/NumberEdit.h"

#include "app/dialogs/DialogPrompts.h"
#include "document/NumberText.h"

#include <QFormLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>

namespace {

QString BoundText(double value)
{
    // Up to fifteen significant digits without trailing zeros, so a bound of 0.1 reads as "0.1"
    // and 1000 as "1000".
    return QString::number(value, 'g', 15);
}

} // namespace

CNumberEdit::CNumberEdit(Kind kind, const QString& fieldName, double minimum, double maximum, QWidget* parent)
    : QLineEdit(parent), kind(kind), fieldName(fieldName), minimum(minimum), maximum(maximum)
{
    if (kind == Kind::Digits) {
        // A digits-only field takes no other keystrokes, as its edit style says.
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    }
}

void CNumberEdit::SetValue(double value)
{
    // The shortest text that reads back as the value, so OK without an edit changes nothing.
    if (kind == Kind::Digits) {
        // The fraction is cut from the remembered number as well, so it agrees with the text: 6.9
        // is kept as 6 and shown as "6".
        given = static_cast<double>(static_cast<long long>(value));
        givenText = QString::number(static_cast<long long>(value));
    } else {
        given = value;
        givenText = QString::fromStdString(kinovo::ShortestText(value));
    }
    setText(givenText);
}

std::optional<double> CNumberEdit::ParsedValue() const
{
    const QString entered = text().trimmed();
    // A decimal point and no group separators, whatever the user's locale.
    QLocale c = QLocale::c();
    // "1,000" is refused instead of being read as 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = 0.0;
    if (kind == Kind::Digits) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (digits.match(entered).hasMatch()) {
            value = c.toDouble(entered, &ok);
        }
    } else {
        value = c.toDouble(entered, &ok);
    }
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool CNumberEdit::InRange(double value) const
{
    // Both bounds belong to the range.
    return value >= minimum && value <= maximum;
}

QString CNumberEdit::RangeText() const
{
    return tr("Please enter a value between %1 and %2 for \"%3\".")
        .arg(BoundText(minimum), BoundText(maximum), fieldName);
}

void CNumberEdit::Refuse(const QString& message)
{
    // The focus is set after the message so that it ends up in the field, with the text selected
    // for the next keystroke to replace.
    kinovo::Prompts().warn(window(), message);
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

std::optional<double> CNumberEdit::CheckedValue()
{
    // The texts are compared, so typing the same characters again counts as unchanged. This comes
    // before the range check, which the given value may fail.
    if (passUnchanged && given && std::isfinite(*given) && text() == givenText) {
        return given;
    }
    const std::optional<double> value = ParsedValue();
    if (!value) {
        Refuse(kind == Kind::Digits ? tr("Please enter a whole number for \"%1\".").arg(fieldName)
                                    : tr("Please enter a number for \"%1\".").arg(fieldName));
        return std::nullopt;
    }
    if (!InRange(*value)) {
        Refuse(RangeText());
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<double>> CheckedValues(std::initializer_list<CNumberEdit*> fields)
{
    std::vector<double> values;
    for (CNumberEdit* field : fields) {
        const std::optional<double> value = field->CheckedValue();
        if (!value) {
            return std::nullopt;
        }
        // Values keep the order of `fields`, so callers can pick them by index.
        values.push_back(*value);
    }
    return values;
}

CNumberEdit* AddNumberField(QFormLayout* form, CNumberEdit::Kind kind, const QString& label, double minimum,
                            double maximum, double value, const QString& objectName)
{
    QString fieldName = label.trimmed();
    // "Step size:" is named "Step size" in messages; the second trim handles a space before the
    // colon.
    if (fieldName.endsWith(QLatin1Char(':'))) {
        fieldName.chop(1);
    }
    auto* edit = new CNumberEdit(kind, fieldName.trimmed(), minimum, maximum);
    edit->setObjectName(objectName);
    edit->SetValue(value);
    form->addRow(label, edit);
    return edit;
}
