#pragma once
// The log bar "Log Output": a dock at the top or bottom of the main frame holding the
// newest lines of the log in a fixed-pitch list, the newest kept in view at the bottom.
// Lines are never cut short on screen: the list scrolls sideways over 4096 pixels or the
// longest line. Its context menu copies the selected lines, clears the log and saves it.
//
// It is the sink of the log stream buffer (SWinBuf), which may call AddLine and
// ClearLines on any thread with its own lock held. Each call is queued to the GUI thread,
// in the order of the calls, and only there touches the list. The buffer's sink must be
// reset (or the buffer destroyed) before the bar is destroyed.

#include "document/WinBuf.h"

#include <QDockWidget>

#include <functional>
#include <string>

class QListWidget;
class QMenu;

class CLogBar : public QDockWidget, public SLogSink {
    Q_OBJECT
public:
    static constexpr int commandId = 32772;
    static constexpr int objectCommandId = 32771;
    static constexpr int copyCommandId = 57634;

    explicit CLogBar(QWidget* parent = nullptr);

    void AddLine(const std::string& line) override;
    void ClearLines() override;

    QListWidget* List() const { return list; }
    // The bar's context menu.
    QMenu* ContextMenu() const { return contextMenu; }

    // Copy: while the list has the focus and lines are selected.
    bool CanCopy() const;
    // The selected lines, one per line, to the clipboard.
    void CopySelection();
    // What the menu's Clear does (the frame clears the log stream); without one, the list.
    void SetClearHandler(std::function<void()> handler) { clearHandler = std::move(handler); }

signals:
    // The menu's "Save Log..." was chosen.
    void saveRequested();
    // The selection or the focus changed, and with it whether Copy is possible.
    void copyStateChanged();

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void FitToInitialSize();
    void AppendLine(const QString& line);
    void ScrollToShow(int addedLine);
    void BuildContextMenu();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QListWidget* list = nullptr;
    QMenu* contextMenu = nullptr;
    std::function<void()> clearHandler;
};
