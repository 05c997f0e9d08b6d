#pragma once
// An entry field for one number of a dialog, checked when the dialog is confirmed: text
// that is not a number, or a number outside the field's range, is refused with a message
// naming the field, and the field takes the focus so the dialog can stay open.

#include <QLineEdit>
#include <QString>

#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

class QFormLayout;

class CNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Real, Digits };

    // `fieldName` is the field's label as the messages name it.
    CNumberEdit(Kind kind, const QString& fieldName, double minimum, double maximum, QWidget* parent = nullptr);

    // A real field without bounds: any finite number.
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    void SetValue(double value);
    // A field that passes a finite value given to SetValue unchecked while its text is
    // unchanged, so a value that came from elsewhere (a project made by the batch runner
    // with an absolute tolerance of 1e-30) does not keep the dialog open when the user
    // did not touch the field.
    void PassUnchangedValue() { passUnchanged = true; }
    // The entered number; without one (after the message) nothing.
    std::optional<double> CheckedValue();

    const QString& FieldName() const { return fieldName; }

private:
    std::optional<double> ParsedValue() const;
    bool InRange(double value) const;
    QString RangeText() const;
    void Refuse(const QString& message);

    Kind kind;
    QString fieldName;
    double minimum;
    double maximum;
    bool passUnchanged = false;
    std::optional<double> given;  // the value the last SetValue showed
    QString givenText;             // and its text
};

// The values of `fields` checked in order; the first refused one stops the check (its
// message shown, its focus taken) and gives nothing.
std::optional<std::vector<double>> CheckedValues(std::initializer_list<CNumberEdit*> fields);

// Adds a row "label  [field]" to `form` with a field showing `value`; the messages name
// the field by its label without the closing colon.
CNumberEdit* AddNumberField(QFormLayout* form, CNumberEdit::Kind kind, const QString& label, double minimum,
                            double maximum, double value, const QString& objectName);
