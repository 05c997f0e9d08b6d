#pragma once
// Start Simulation: asked when the current DataSet already has rows. exec() gives the
// StartAnswer chosen: 1027 (new DataSet), 1031 (clear the current one) or 2 (cancel).

#include "app/dialogs/ChoiceDialog.h"

class CSimulateStart : public CChoiceDialog {
    Q_OBJECT
public:
    explicit CSimulateStart(QWidget* parent = nullptr);
};
