#include "app/ViewKinds.h"

#include "app/CommandIds.h"
#include "app/HtmlHelp.h"
#include "app/PlaceholderView.h"

#include <algorithm>
#include <array>

namespace {

using namespace kinovo;

// ---- views that other parts of the program will provide ---------------------------------
// Each stands in for the real class until that class is plugged in below.

struct CPlaceholderAnimationView : CPlaceholderView {
    CPlaceholderAnimationView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("Animation view: no renderer is built yet."), parent) {}
};
struct CPlaceholderListView : CPlaceholderView {
    CPlaceholderListView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("The list view is not built yet."), parent) {}
};
struct CPlaceholderGraphView : CPlaceholderView {
    CPlaceholderGraphView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("The graph view is not built yet."), parent) {}
};
struct CPlaceholderStateView : CPlaceholderView {
    CPlaceholderStateView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("The state view is not built yet."), parent) {}
};
struct CPlaceholderParamView : CPlaceholderView {
    CPlaceholderParamView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("The parameter view is not built yet."), parent) {}
};
struct CPlaceholderTreeView : CPlaceholderView {
    CPlaceholderTreeView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("The geometry view is not built yet."), parent) {}
};
struct CPlaceholderPlotView : CPlaceholderView {
    CPlaceholderPlotView(CQuorvaDoc& document, QWidget* parent)
        : CPlaceholderView(document, QStringLiteral("The plot window is not built yet."), parent) {}
};

// ---- the commands each view handles -----------------------------------------------------

constexpr std::array<int, 9> animationCommands{cmd::ResetCamera, cmd::RotateZoom,   cmd::MoveLookAt,
                                               cmd::SaveImage,   cmd::SaveMovie,    cmd::VerticesOnly,
                                               cmd::Wireframe,   cmd::SolidPolygons, cmd::FilePrint};
constexpr std::array<int, 1> graphCommands{cmd::GraphSettings};

// A kind whose view class View has the document window's constructor (document, parent)
// and the public HandleCommand / IsCommandEnabled / IsCommandChecked.
template <class View>
ViewKind Kind(ViewKindId id, const char* name, int menuCommand, QSize size, std::span<const int> commands = {})
{
    return ViewKind{
        id,
        name,
        menuCommand,
        size,
        [](CQuorvaDoc& document, QWidget* parent) -> QWidget* { return new View(document, parent); },
        commands,
        [](QWidget* view, int command) { return static_cast<View*>(view)->HandleCommand(command); },
        [](const QWidget* view, int command) { return static_cast<const View*>(view)->IsCommandEnabled(command); },
        [](const QWidget* view, int command) { return static_cast<const View*>(view)->IsCommandChecked(command); },
    };
}

// To plug in a real view, replace its placeholder class in its entry.
const std::array<ViewKind, 8>& Table()
{
    static const std::array<ViewKind, 8> kinds{
        Kind<CPlaceholderAnimationView>(ViewKindId::Animation, "Animation", cmd::NewAnimationView, QSize(), animationCommands),
        Kind<CPlaceholderListView>(ViewKindId::List, "List", cmd::NewListView, QSize(640, 320)),
        Kind<CPlaceholderGraphView>(ViewKindId::Graph, "Graph", 0, QSize(), graphCommands),
        Kind<CPlaceholderStateView>(ViewKindId::State, "State", cmd::NewStateView, QSize(320, 300)),
        Kind<CPlaceholderParamView>(ViewKindId::Parameter, "Parameter", cmd::NewParameterView, QSize(320, 300)),
        Kind<CPlaceholderTreeView>(ViewKindId::Geometry, "Geometry", cmd::NewGeometryView, QSize(320, 400)),
        Kind<CHtmlHelp>(ViewKindId::Documentation, "Documentation", cmd::HtmlDocumentation, QSize()),
        Kind<CPlaceholderPlotView>(ViewKindId::Plot, "Plot", 0, QSize(640, 400)),
    };
    return kinds;
}

} // namespace

bool ViewKind::OwnsCommand(int id) const
{
    return std::find(commands.begin(), commands.end(), id) != commands.end();
}

std::span<const ViewKind> ViewKinds()
{
    return Table();
}

const ViewKind& ViewKindOf(ViewKindId id)
{
    for (const ViewKind& kind : Table()) {
        if (kind.id == id) {
            return kind;
        }
    }
    return Table().front();
}

const ViewKind* ViewKindForCommand(int id)
{
    for (const ViewKind& kind : Table()) {
        if (kind.menuCommand != 0 && kind.menuCommand == id) {
            return &kind;
        }
    }
    return nullptr;
}
