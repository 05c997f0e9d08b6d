#pragma once
// The message boxes the dialogs show: a warning with an OK button (a refused entry) and
// an OK/Cancel question (deleting or clearing a DataSet). They go through one replaceable
// pair of functions so that tests can read and answer them without a modal box.

#include <QString>

#include <functional>

class QWidget;

namespace kinovo {

struct DialogPrompts {
    std::function<void(QWidget* parent, const QString& text)> warn;
    // True when the user answered OK.
    std::function<bool(QWidget* parent, const QString& text)> askOkCancel;
};

// The prompts in use; by default Qt message boxes captioned with the application's name.
DialogPrompts& Prompts();
// The message-box prompts, for putting them back after a replacement.
DialogPrompts MessageBoxPrompts();

} // namespace kinovo
