#pragma once
// Warning!: asked by Continue when the state, the time step or the parameters were
// changed. exec() gives 1034 (append to the current DataSet) or 2 (cancel).

#include "app/dialogs/ChoiceDialog.h"

class CSimulateContinue : public CChoiceDialog {
    Q_OBJECT
public:
    static constexpr int appendResult = 1034;
    static constexpr int cancelResult = 2;

    explicit CSimulateContinue(QWidget* parent = nullptr);
};
