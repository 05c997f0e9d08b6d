/*
 * Builds the solver form from the given settings and turns what the user leaves in it into new
 * ones. The constructor fills the fields, and accept() checks them and writes them into the stored
 * settings just before the dialog closes. Until then the stored settings are the initial ones, so
 * a cancelled dialog changes nothing.
 */
#include "app/dialogs/SolverDialog.h"

#include "app/dialogs/NumberEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr std::array<const char*, 5> integratorNames{"ode45", "ode23", "ode113", "ode15s", "ode23s"};
constexpr double largest = 1e32;

} // namespace

CSolverDialog::CSolverDialog(const SolverSettings& initial, QWidget* parent) : QDialog(parent), settings(initial)
{
    setWindowTitle(tr("Solver Settings"));

    auto* accuracy = new QGroupBox(tr("Integrator && Numerical Accuracy"));
    auto* accuracyForm = new QFormLayout(accuracy);
    integrator = new QComboBox;
    integrator->setObjectName(QStringLiteral("integrator"));
    for (const char* name : integratorNames) {
        integrator->addItem(QString::fromLatin1(name));
    }
    integrator->setCurrentIndex(integrator->findText(QString::fromStdString(initial.solverName)));
    accuracyForm->addRow(tr("Integrator:"), integrator);
    const auto real = CNumberEdit::Kind::Real;
    absTol = AddNumberField(accuracyForm, real, tr("AbsTol:"), 1e-12, largest, initial.absTol, "absTol");
    relTol = AddNumberField(accuracyForm, real, tr("RelTol:"), 1e-12, largest, initial.relTol, "relTol");

    auto* timing = new QGroupBox(tr("Timing"));
    auto* timingForm = new QFormLayout(timing);
    // Total time is the one number here without a positive lower limit; the steps and tolerances
    // must stay above zero.
    totalTime = AddNumberField(timingForm, real, tr("Total time:"), -CNumberEdit::unbounded, CNumberEdit::unbounded,
                               initial.totalTime, "totalTime");
    timeStep = AddNumberField(timingForm, real, tr("Time step:"), 1e-6, largest, initial.timeStep, "timeStep");
    minStep = AddNumberField(timingForm, real, tr("Min step :"), 1e-14, largest, initial.minStep, "minStep");

    // Values made elsewhere (kinovo-run takes any positive tolerance) are checked against
    // the ranges only once the user edits them.
    for (CNumberEdit* field : {absTol, relTol, totalTime, timeStep, minStep}) {
        field->PassUnchangedValue();
    }

    QLabel* notApplying = nullptr;
    if (!initial.solverApplies) {
        notApplying = new QLabel(tr("This simulation integrates itself (an FMU for co-simulation): the integrator, "
                                    "the tolerances and the minimum step do not apply to it. It steps from one "
                                    "output time to the next."));
        notApplying->setObjectName(QStringLiteral("solverNotApplying"));
        notApplying->setWordWrap(true);
        // The whole accuracy group is greyed, but in the timing group only the minimum step is,
        // because total time and time step still set the output times of such a simulation.
        accuracy->setEnabled(false);
        minStep->setEnabled(false);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    if (notApplying != nullptr) {
        layout->addWidget(notApplying);
    }
    layout->addWidget(accuracy);
    layout->addWidget(timing);
    layout->addWidget(buttons);
}

void CSolverDialog::accept()
{
    // The fields are listed in the order in which the indices below read them: 0 is absTol, 4 is
    // minStep. A change to the list needs the same change there.
    const auto values = CheckedValues({absTol, relTol, totalTime, timeStep, minStep});
    if (!values) {
        // Without a full set of valid numbers the base accept() is not reached, so the dialog
        // stays open and the settings keep their former values.
        return;
    }
    settings.solverName = integrator->currentText().toStdString();
    settings.absTol = (*values)[0];
    settings.relTol = (*values)[1];
    settings.totalTime = (*values)[2];
    settings.timeStep = (*values)[3];
    settings.minStep = (*values)[4];
    QDialog::accept();
}
