#pragma once
// Every command of the menus, tool bars and accelerators, defined once: its number, menu
// text, shortcuts, status and tooltip text, icon, and who handles it with which enabling
// and check queries. The frame makes one QAction per entry and shares it between menus
// and bars. A command goes to the current document window's view first (when its kind
// owns the command), then to the document, then to the frame: a view's command that the
// view does not carry out itself (one that needs a file dialog first) runs the entry's
// handler with the view in the context.

#include <span>

class CMainFrame;
class CQuorvaDoc;
class CQuorvaVisualApp;
class QWidget;

struct CommandContext {
    CQuorvaVisualApp& app;
    CMainFrame& frame;
    CQuorvaDoc* document;  // the open project, or null
    QWidget* view;         // for a view's command that its view left to the window side
};

enum class CommandScope {
    Frame,     // available with or without a project
    Document,  // needs the open project; the queries get a non-null document
    View,      // the current document window's view, when its kind owns the command
    Never,     // an accelerator with no handler: always disabled
};

struct CommandSpec {
    int id;
    const char* text;       // menu text with its mnemonic
    const char* shortcuts;  // key sequences separated by ";", or ""
    const char* prompt;     // "status bar text\ntooltip"
    const char* icon;       // resource path of the tool-bar picture, or null
    CommandScope scope;
    void (*run)(CommandContext& context);
    bool (*enabled)(const CommandContext& context);  // null: always
    bool (*checked)(const CommandContext& context);  // null: not a check item
};

std::span<const CommandSpec> CommandTable();
const CommandSpec* FindCommand(int id);
