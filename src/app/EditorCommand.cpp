/*
 * Turns the two editor variables into a program with an argument list and starts it. ChooseEditor
 * decides from its arguments alone, while StartEditorFor reads the environment and carries out the
 * result.
 */
#include "app/EditorCommand.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

bool RunsInTerminal(const QString& program, const QStringList& arguments)
{
    static const QStringList terminalEditors{"vi",   "vim", "nvim", "nano", "pico", "micro", "joe", "ne", "mg",
                                             "jed",  "hx",  "helix", "kak", "vis",  "mcedit", "elvis", "view",
                                             "rvim", "ex",  "jove", "zile", "dte"};
    // Only the file name counts, so /usr/bin/vim matches, but the comparison is exact: vim.basic
    // does not.
    const QString name = QFileInfo(program).fileName();
    if (terminalEditors.contains(name)) {
        return true;
    }
    if (name == QLatin1String("emacs") || name == QLatin1String("emacsclient")) {
        return arguments.contains(QStringLiteral("-nw")) || arguments.contains(QStringLiteral("--no-window-system")) ||
               arguments.contains(QStringLiteral("-t")) || arguments.contains(QStringLiteral("--tty"));
    }
    return false;
}

} // namespace

EditorCommand ChooseEditor(const QString& visual, const QString& editor, const QString& path)
{
    // A blank VISUAL splits into no words and falls through to EDITOR. Quoted parts stay one word,
    // so a program path with spaces can be given in quotes.
    QStringList words = QProcess::splitCommand(visual.trimmed());
    if (words.isEmpty()) {
        words = QProcess::splitCommand(editor.trimmed());
    }
    if (words.isEmpty()) {
        return {true, {}, {}};
    }
    const QString program = words.takeFirst();
    QStringList arguments = words;
    arguments << path;
    // Tests the words without the file path, so the path is never read as an option. "emacs -nw"
    // with a.txt becomes x-terminal-emulator -e emacs -nw a.txt.
    if (RunsInTerminal(program, words)) {
        return {false, QStringLiteral("x-terminal-emulator"), QStringList{QStringLiteral("-e"), program} + arguments};
    }
    return {false, program, arguments};
}

bool StartEditorFor(const QString& path)
{
    const EditorCommand command =
        ChooseEditor(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), path);
    if (command.useDesktopHandler) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    return QProcess::startDetached(command.program, command.arguments);
}
