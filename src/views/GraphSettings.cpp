#include "views/GraphSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

#include <limits>

namespace kinovo {

TimeWindowCheck CheckTimeWindow(const QString& text)
{
    TimeWindowCheck check;
    bool isNumber = false;
    double value = QLocale::c().toDouble(text.trimmed(), &isNumber);
    if (!isNumber) {
        check.message = "Enter a number.";
        return check;
    }
    if (value == 0.0) {
        value = -1.0;
    }
    if (!(value >= 0.0 && value <= std::numeric_limits<double>::max())) {
        check.message = "Enter a number between 0 and 1.79769313486232e+308.";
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
    timeWindowEdit->setObjectName("timeWindow");
    auto* form = new QFormLayout;
    form->addRow("Time window", timeWindowEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGraphSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGraphSettings::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CGraphSettings::SetTimeWindow(double value)
{
    timeWindow = value;
    // As the field shows a double: up to 15 significant digits.
    timeWindowEdit->setText(QLocale::c().toString(value, 'g', 15));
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
    timeWindow = check.value;
    QDialog::accept();
}
