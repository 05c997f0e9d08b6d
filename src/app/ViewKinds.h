#pragma once
// The kinds of document window, registered once: how each is made for a document, the
// menu command that opens it, its default size, and the commands its view handles (the
// camera and graphics bar commands belong to the animation view, "Graph settings" to the
// graph view). The frame knows the kinds only through this table.

#include <QSize>

#include <span>

class CQuorvaDoc;
class QWidget;

enum class ViewKindId { Animation, List, Graph, State, Parameter, Geometry, Documentation, Plot };

struct ViewKind {
    ViewKindId id;
    const char* name;
    int menuCommand;    // the command that opens it from the Window or Help menu; 0 for none
    QSize defaultSize;  // empty: the MDI area's own placement and size
    QWidget* (*create)(CQuorvaDoc& document, QWidget* parent);
    std::span<const int> commands;  // handled by the view, not by the document or frame
    bool (*handleCommand)(QWidget* view, int id);
    bool (*isCommandEnabled)(const QWidget* view, int id);
    bool (*isCommandChecked)(const QWidget* view, int id);

    bool OwnsCommand(int id) const;
};

// In registration order; the first is the kind that new and opened projects show.
std::span<const ViewKind> ViewKinds();
const ViewKind& ViewKindOf(ViewKindId id);
// The kind opened by menu command `id`, or null.
const ViewKind* ViewKindForCommand(int id);
