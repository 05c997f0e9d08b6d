/*
 * Builds the constant table through which document windows are made and commanded, turning each
 * view class into a row of plain function pointers. A template fills the rows, and the lookups at
 * the end search them by id or by menu command. A caller has a row create its view and later hands
 * that widget back to the same row's command functions. These cast it without a check, so a row
 * must only be given widgets of its own kind. Rows are never copied or changed by the lookups, so
 * references to them stay good while the program runs.
 */
#include "app/ViewKinds.h"

#include "app/CommandIds.h"
#include "app/HtmlHelp.h"
#include "app/QtHost.h"
#include "render/CQuorva3DView.h"
#include "views/GraphView.h"
#include "views/ListEditView.h"
#include "views/ListView.h"
#include "views/PlotView.h"
#include "views/TreeView.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace {

using namespace kinovo;

// ---- the commands each view handles -----------------------------------------------------

constexpr std::array<int, 11> animationCommands{cmd::ResetCamera,   cmd::ViewAll,       cmd::StopFollowing,
                                                cmd::RotateZoom,    cmd::MoveLookAt,    cmd::SaveImage,
                                                cmd::SaveMovie,     cmd::VerticesOnly,  cmd::Wireframe,
                                                cmd::SolidPolygons, cmd::FilePrint};
// The rows keep spans into these arrays and do not copy them, so the arrays need static storage.
constexpr std::array<int, 1> graphCommands{cmd::GraphSettings};

// A kind whose views are of class View. Its view is made by `create`, by default with the
// document window's constructor (document, parent). A view class without the command
// methods (HandleCommand, IsCommandEnabled, IsCommandChecked) handles none.
template <class View>
ViewKind Kind(ViewKindId id, const char* name, int menuCommand, QSize size, std::span<const int> commands = {},
              QWidget* (*create)(CQuorvaDoc& document, QWidget* parent) = nullptr)
{
    // A class without this constructor still compiles, but its `create` then stays null unless the
    // row passes a factory. A factory that was passed is left alone. The lambda captures nothing,
    // which is what lets it become a plain function pointer.
    if constexpr (std::is_constructible_v<View, CQuorvaDoc&, QWidget*>) {
        if (create == nullptr) {
            create = [](CQuorvaDoc& document, QWidget* parent) -> QWidget* { return new View(document, parent); };
        }
    }
    return ViewKind{
        id,
        name,
        menuCommand,
        size,
        create,
        commands,
        [](QWidget* widget, int command) {
            // The test is made at compile time for each View, and the call is dropped where the
            // method does not exist. Renaming HandleCommand in a view would therefore still build,
            // and its kind would simply answer false to every command.
            if constexpr (requires(View& view) { view.HandleCommand(command); }) {
                return static_cast<View*>(widget)->HandleCommand(command);
            }
            return false;
        },
        [](const QWidget* widget, int command) {
            // Tested on a const View, so a method that is not const counts as absent.
            if constexpr (requires(const View& view) { view.IsCommandEnabled(command); }) {
                return static_cast<const View*>(widget)->IsCommandEnabled(command);
            }
            return false;
        },
        [](const QWidget* widget, int command) {
            if constexpr (requires(const View& view) { view.IsCommandChecked(command); }) {
                return static_cast<const View*>(widget)->IsCommandChecked(command);
            }
            return false;
        },
    };
}

// The kinds in the order of registration. A view that needs more than the document gets
// it through its own factory (the animation view the scene its project's host keeps).
const std::array<ViewKind, 8>& Table()
{
    // Built on the first call, once, so it does not depend on the order in which other files'
    // globals are set up. The first row matters: ViewKindOf falls back to it.
    static const std::array<ViewKind, 8> kinds{
        Kind<CQuorva3DView>(ViewKindId::Animation, "Animation", cmd::NewAnimationView, QSize(), animationCommands,
                            [](CQuorvaDoc& document, QWidget* parent) -> QWidget* {
                                // Runs when a window is opened, not when the table is built, so
                                // the scene comes from the host of that very document.
                                return new CQuorva3DView(document, QtHost::Of(document).Scene().Scene(), parent);
                            }),
        Kind<CQuorvaListView>(ViewKindId::List, "List", cmd::NewListView, QSize(640, 320)),
        Kind<CQuorvaGraphView>(ViewKindId::Graph, "Graph", 0, QSize(), graphCommands,
                               [](CQuorvaDoc& document, QWidget* parent) -> QWidget* {
                                   // Takes the variable selected at the moment the window is
                                   // opened.
                                   return new CQuorvaGraphView(document, QtHost::Of(document).SelectedVariable(), parent);
                               }),
        Kind<CQuorvaStateView>(ViewKindId::State, "State", cmd::NewStateView, QSize(320, 300)),
        Kind<CQuorvaParamView>(ViewKindId::Parameter, "Parameter", cmd::NewParameterView, QSize(320, 300)),
        Kind<CQuorvaTreeView>(ViewKindId::Geometry, "Geometry", cmd::NewGeometryView, QSize(320, 400)),
        Kind<CHtmlHelp>(ViewKindId::Documentation, "Documentation", cmd::HtmlDocumentation, QSize()),
        Kind<CQuorvaPlotView>(ViewKindId::Plot, "Plot", cmd::NewPlotView, QSize(640, 400), {},
                              [](CQuorvaDoc& document, QWidget* parent) -> QWidget* {
                                  return new CQuorvaPlotView(document, QtHost::Of(document).SelectedVariable(), parent);
                              }),
    };
    return kinds;
}

} // namespace

bool ViewKind::OwnsCommand(int id) const
{
    // A kind registered without commands has an empty span and so owns none.
    return std::find(commands.begin(), commands.end(), id) != commands.end();
}

std::span<const ViewKind> ViewKinds()
{
    return Table();
}

const ViewKind& ViewKindOf(ViewKindId id)
{
    // Compares ids instead of using them as an index, so the rows may be reordered without regard
    // to the enum.
    for (const ViewKind& kind : Table()) {
        if (kind.id == id) {
            return kind;
        }
    }
    // Reached only if an id has no row; the caller then still gets a valid reference, to the
    // Animation kind.
    return Table().front();
}

const ViewKind* ViewKindForCommand(int id)
{
    for (const ViewKind& kind : Table()) {
        // 0 marks a kind without a menu command, as in the Graph row. Without the first test,
        // looking up command 0 would return Graph instead of null.
        if (kind.menuCommand != 0 && kind.menuCommand == id) {
            return &kind;
        }
    }
    return nullptr;
}
