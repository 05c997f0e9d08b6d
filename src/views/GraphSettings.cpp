/*
 * Reads and checks the time span typed into the Graph Settings dialog. CheckTimeWindow turns the
 * text into a number or a message and knows nothing of the dialog; accept() runs it on OK and
 * stores the value only when it passes. The caller sets both fields before showing the dialog and
 * reads them back once it was accepted.
 */
#include "views/GraphSettings.h"

#include "document/NumberText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kinovo {

TimeWindowCheck CheckTimeWindow(const QString& text)
{
    TimeWindowCheck check;
    // A decimal point and no group separators, whatever the user's locale.
    QLocale c = QLocale::c();
    // The option makes "1,000" a refused entry instead of one thousand; "1.5" reads the same under
    // every user locale.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool isNumber = false;
    double value = c.toDouble(text.trimmed(), &isNumber);
    // "inf" and "nan" convert without an error, so the finite test has to turn them away.
    if (!isNumber || !std::isfinite(value)) {
        check.message = "Please enter a number for \"Time window\".";
        return check;
    }
    if (value == 0.0) {
        value = -1.0;
    }
    if (!(value >= 0.0 && value <= std::numeric_limits<double>::max())) {
        // 0 is refused as well, so the range's lower end would mislead.
        check.message = QStringLiteral("Please enter a value greater than 0 for \"Time window\".");
        return check;
    }
    check.accepted = true;
    check.value = value;
    return check;
}

} // namespace kinovo

CGraphSettings::CGraphSettings(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Graph Settings");
    timeWindowEdit = new QLineEdit(this);
    timeWindowEdit->setObjectName("timeWindow");  // field 1037
    auto* form = new QFormLayout;
    form->addRow("Time window", timeWindowEdit);
    centredBox = new QCheckBox("centred on the data", this);
    centredBox->setObjectName("centredOnData");
    form->addRow(centredBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGraphSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGraphSettings::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CGraphSettings::SetTimeWindow(double value)
{
    // Only a confirmed entry replaces this number, so after Cancel TimeWindow() still returns what
    // was set here.
    timeWindow = value;
    // The shortest text that reads back as the value, so OK without an edit changes nothing.
    timeWindowEdit->setText(QString::fromStdString(kinovo::ShortestText(value)));
}

void CGraphSettings::SetCentredOnData(bool centred)
{
    centredBox->setChecked(centred);
}

bool CGraphSettings::CentredOnData() const
{
    return centredBox->isChecked();
}

void CGraphSettings::accept()
{
    const kinovo::TimeWindowCheck check = kinovo::CheckTimeWindow(timeWindowEdit->text());
    if (!check.accepted) {
        QMessageBox::warning(this, windowTitle(), check.message);
        timeWindowEdit->setFocus();
        timeWindowEdit->selectAll();
        return;
    }
    // Stored before QDialog::accept(), which closes the dialog and emits its signals, so a slot
    // reading TimeWindow() gets the new value.
    timeWindow = check.value;
    QDialog::accept();
}
