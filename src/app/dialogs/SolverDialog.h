#pragma once
// Solver Settings: the integrator, its tolerances and the run's timing. The caller hands
// Settings() to the document's OnSolverProperties when the dialog was accepted.

#include "document/QuorvaDoc.h"

#include <QDialog>

class CNumberEdit;
class QComboBox;

class CSolverDialog : public QDialog {
    Q_OBJECT
public:
    CSolverDialog(const SolverSettings& initial, QWidget* parent = nullptr);

    // The values entered; meaningful once the dialog was accepted.
    SolverSettings Settings() const { return settings; }

    void accept() override;

private:
    SolverSettings settings;
    QComboBox* integrator = nullptr;
    CNumberEdit* absTol = nullptr;
    CNumberEdit* relTol = nullptr;
    CNumberEdit* totalTime = nullptr;
    CNumberEdit* timeStep = nullptr;
    CNumberEdit* minStep = nullptr;
};
