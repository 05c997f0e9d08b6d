/*
 * Serves name and value pairs to the table views, from the simulation's states or from its
 * parameters. The base class holds the name list and answers the table's questions; the subclasses
 * supply the names, the text of a value and the storing of an edit. Names are a snapshot taken by
 * Rebuild, while values are read from the simulation on request, so RefreshValues only has to
 * announce a change. An edit passes the check in flags, then StoreText, and only a stored one
 * marks the document and updates the variables.
 */
#include "views/VariableListModel.h"

#include "document/NumberText.h"
#include "document/QuorvaDoc.h"
#include "simulation/Simulation.h"
#include "support/Log.h"
#include "views/EnteredNumber.h"

namespace {

QStringList ToStringList(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names) {
        list.push_back(QString::fromStdString(name));
    }
    return list;
}

void LogRefusedEntry(const std::string& name, const std::string& text)
{
    kinovo::LogLine("Value of " + name + " not changed: \"" + text + "\" is not a finite number");
}

const char* kDiscState = "disc. state";

} // namespace

VariableListModel::VariableListModel(CQuorvaDoc& document, QString valueTitle, QObject* parent)
    : QAbstractTableModel(parent), document(document), valueTitle(std::move(valueTitle))
{
}

int VariableListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(names.size());
}

int VariableListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant VariableListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= names.size()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role == Qt::ToolTipRole) {
        return index.column() == 0 ? OwnName(names[index.row()]) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    if (index.column() == 0) {
        return names[index.row()];
    }
    // ValueText dereferences the simulation, and names may still be listed after it is gone, until
    // Rebuild or Clear runs.
    return document.HasSimulation() ? ValueText(index.row()) : QString();
}

QVariant VariableListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == 0 ? QString("Name") : valueTitle;
    }
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A model whose own names expressions cannot hold (an FMU's) shows its own name.
QVariant VariableListModel::OwnName(const QString& name) const
{
    if (!document.HasSimulation()) {
        return {};
    }
    const std::string own = document.Simulation()->OwnNameOf(name.toStdString());
    // A null QVariant means no tooltip, so one appears only where the two names differ.
    return own != name.toStdString() ? QVariant(QString::fromStdString(own)) : QVariant();
}

bool VariableListModel::CanEdit() const
{
    // The worker must never see the state vector change under it.
    return document.HasSimulation() && document.ControllerIdle();
}

Qt::ItemFlags VariableListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // CanEdit comes first because LineEditable and ValueText may dereference the simulation. A
    // blank value means that the simulation holds no entry for the line, so there is nothing to
    // edit.
    if (index.column() == 1 && CanEdit() && LineEditable(index.row()) && !ValueText(index.row()).isEmpty()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool VariableListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags are asked for again because a run may have started while the editor was open.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    if (!StoreText(index.row(), value.toString().toStdString())) {
        return false;
    }
    // Reached only after a successful store, so a refused entry leaves the document unmarked.
    document.valuesEdited = true;
    document.SetModifiedFlag();
    document.UpdateVariables();
    emit dataChanged(index, index);
    return true;
}

void VariableListModel::Rebuild()
{
    beginResetModel();
    // Names dereferences the simulation, so it is called only when one is loaded.
    names = document.HasSimulation() ? Names() : QStringList();
    endResetModel();
}

void VariableListModel::Clear()
{
    beginResetModel();
    names.clear();
    endResetModel();
}

void VariableListModel::RefreshValues()
{
    // With no names the last row would be -1, which gives no valid index. With five names the
    // signal covers rows 0 to 4 of the value column.
    if (!names.isEmpty()) {
        emit dataChanged(index(0, 1), index(static_cast<int>(names.size()) - 1, 1), {Qt::DisplayRole});
    }
}

// ---- states -----------------------------------------------------------------------------

StateListModel::StateListModel(CQuorvaDoc& document, QObject* parent)
    : VariableListModel(document, "Current State", parent)
{
}

QStringList StateListModel::Names() const
{
    QStringList list = ToStringList(document.Simulation()->stateNames);
    list.push_back(kDiscState);
    return list;
}

// The states of a simulation that advances itself are what it reports, not initial values.
bool StateListModel::LineEditable(int line) const
{
    const SSimulation& simulation = *document.Simulation();
    // Of five lines, a simulation that advances itself leaves 0 and 4 editable and 1 to 3
    // read-only.
    return !simulation.AdvancesItself() || line == 0 || line == rowCount() - 1;
}

QString StateListModel::ValueText(int line) const
{
    const SSimulation& simulation = *document.Simulation();
    const std::size_t entry = static_cast<std::size_t>(line);
    if (entry < simulation.state.size()) {
        return QString::fromStdString(document.FormatNumber(simulation.state[entry]));
    }
    if (line == rowCount() - 1) {
        return QString::number(simulation.discState);  // as "%i" prints it
    }
    return {};
}

bool StateListModel::StoreText(int line, const std::string& text)
{
    SSimulation& simulation = *document.Simulation();
    const std::size_t entry = static_cast<std::size_t>(line);
    if (entry < simulation.state.size()) {
        const std::optional<double> number = kinovo::ReadLeadingNumber(text);
        if (!number) {
            LogRefusedEntry(entry < simulation.stateNames.size() ? simulation.stateNames[entry] : "the state", text);
            return false;
        }
        simulation.state[entry] = *number;
        return true;
    }
    // A line past the state vector is taken for the discrete state here. Blank lines do not get
    // this far, since flags makes them read-only and setData stops at that.
    const std::optional<int> mode = kinovo::ReadLeadingInteger(text);
    if (!mode) {
        LogRefusedEntry(kDiscState, text);
        return false;
    }
    simulation.discState = *mode;
    return true;
}

// ---- parameters -------------------------------------------------------------------------

ParamListModel::ParamListModel(CQuorvaDoc& document, QObject* parent)
    : VariableListModel(document, "Current Parameter", parent)
{
}

QStringList ParamListModel::Names() const
{
    return ToStringList(document.Simulation()->paramNames);
}

QString ParamListModel::ValueText(int line) const
{
    const SSimulation& simulation = *document.Simulation();
    const std::size_t entry = static_cast<std::size_t>(line);
    return entry < simulation.params.size() ? QString::fromStdString(document.FormatNumber(simulation.params[entry]))
                                            : QString();
}

bool ParamListModel::StoreText(int line, const std::string& text)
{
    SSimulation& simulation = *document.Simulation();
    const std::size_t entry = static_cast<std::size_t>(line);
    if (entry >= simulation.params.size()) {
        return false;
    }
    const std::optional<double> number = kinovo::ReadLeadingNumber(text);
    if (!number) {
        LogRefusedEntry(entry < simulation.paramNames.size() ? simulation.paramNames[entry] : "the parameter", text);
        return false;
    }
    simulation.params[entry] = *number;
    return true;
}
