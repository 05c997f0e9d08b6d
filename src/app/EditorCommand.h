#pragma once
// Which program edits a simulation or geometry file: $VISUAL, else $EDITOR (a terminal
// editor such as vi or nano inside x-terminal-emulator -e), else the desktop's default
// handler. Always a program with an argument list, never a shell command string.

#include <QString>
#include <QStringList>

struct EditorCommand {
    bool useDesktopHandler = false;  // no editor variable: QDesktopServices::openUrl
    QString program;
    QStringList arguments;
};

EditorCommand ChooseEditor(const QString& visual, const QString& editor, const QString& path);

// Starts the editor on `path` without waiting; false when it could not be started.
bool StartEditorFor(const QString& path);
