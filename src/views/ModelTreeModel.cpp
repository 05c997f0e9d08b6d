/*
 * Turns a flat, depth-numbered list of lines into a Qt item tree. Rebuild derives the parent, the
 * row and the children of the lines from their depths, and the index methods just look these
 * tables up. An index carries its line's position in the list as internal id, so the tables have
 * to change together, inside a model reset. Texts are not stored: data formats them on request,
 * and ValuesChanged tells the views to ask again.
 */
#include "views/ModelTreeModel.h"

#include <QString>

#include <string_view>

ModelTreeModel::ModelTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // In the order of the Image enum, whose values index the icons in data().
    const char* files[5] = {":/views/icons/element.svg", ":/views/icons/cylinder.svg", ":/views/icons/block.svg",
                            ":/views/icons/mesh.svg", ":/views/icons/value.svg"};
    for (int i = 0; i < 5; ++i) {
        icons[i] = QIcon(files[i]);
    }
    // The top level's list of children has to exist before the first Rebuild, because rowCount and
    // index read children[0] even for an empty tree.
    children.resize(1);
}

ModelTreeModel::Image ModelTreeModel::ImageFor(const std::string& label)
{
    if (label == "MODULE" || label == "BODY" || label == "SPHERE" || label == "COMPONENT") {
        return Image::Element;
    }
    if (label == "CYLINDER") {
        return Image::Cylinder;
    }
    if (label == "BLOCK") {
        return Image::Block;
    }
    if (label == "XOF") {
        return Image::Mesh;
    }
    return Image::Value;
}

void ModelTreeModel::Rebuild(const SModule* module, const SSimulation* simulation)
{
    beginResetModel();
    lines = ModelTreeLines(module);
    for (ModelTreeLine& line : SimulationTreeLines(simulation)) {
        lines.push_back(std::move(line));
    }
    parents.assign(lines.size(), kRoot);
    rowInParent.assign(lines.size(), 0);
    children.assign(lines.size() + 1, {});
    // The open line of each depth while walking down the list.
    std::vector<int> openAtDepth;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const int depth = lines[static_cast<std::size_t>(i)].depth;
        // Closes the lines at this depth and deeper, which leaves the parent last. This needs a
        // line to be at most one level deeper than the line before it; otherwise resize would add
        // entries that stand for no open line.
        openAtDepth.resize(static_cast<std::size_t>(depth));
        const int parentLine = depth > 0 ? openAtDepth.back() : kRoot;
        parents[static_cast<std::size_t>(i)] = parentLine;
        std::vector<int>& siblings = children[static_cast<std::size_t>(parentLine + 1)];
        rowInParent[static_cast<std::size_t>(i)] = static_cast<int>(siblings.size());
        siblings.push_back(i);
        openAtDepth.push_back(i);
    }
    endResetModel();
}

QModelIndex ModelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const int parentLine = parent.isValid() ? static_cast<int>(parent.internalId()) : kRoot;
    const std::vector<int>& siblings = children[static_cast<std::size_t>(parentLine + 1)];
    if (column != 0 || row < 0 || row >= static_cast<int>(siblings.size())) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<std::size_t>(row)]));
}

QModelIndex ModelTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) {
        return {};
    }
    const int parentLine = parents[child.internalId()];
    if (parentLine == kRoot) {
        return {};
    }
    // An index needs the parent's row among its own siblings, not the child's row.
    return createIndex(rowInParent[static_cast<std::size_t>(parentLine)], 0, static_cast<quintptr>(parentLine));
}

int ModelTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention just the first column has children.
    if (parent.column() > 0) {
        return 0;
    }
    const int parentLine = parent.isValid() ? static_cast<int>(parent.internalId()) : kRoot;
    return static_cast<int>(children[static_cast<std::size_t>(parentLine + 1)].size());
}

int ModelTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

const ModelTreeLine* ModelTreeModel::LineOf(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() < lines.size() ? &lines[index.internalId()] : nullptr;
}

const SObject* ModelTreeModel::ObjectAt(const QModelIndex& index) const
{
    const ModelTreeLine* line = LineOf(index);
    return line == nullptr ? nullptr : line->object;
}

void ModelTreeModel::SetNumberFormat(const std::string& format)
{
    if (format != numberFormat) {
        numberFormat = format;
        ValuesChanged();
    }
}

void ModelTreeModel::ValuesChanged()
{
    if (lines.empty()) {
        return;
    }
    // Lines are numbered in display order; the changed range of each parent's rows.
    for (std::size_t parent = 0; parent < children.size(); ++parent) {
        const std::vector<int>& rows = children[parent];
        if (rows.empty()) {
            continue;
        }
        const int line = static_cast<int>(parent) - 1;
        const QModelIndex parentIndex = line == kRoot ? QModelIndex() : createIndex(rowInParent[static_cast<std::size_t>(line)], 0, static_cast<quintptr>(line));
        // Both corners of a dataChanged range must have the same parent, so one signal cannot span
        // the tree. The roles are the two that data() answers with the line's text.
        emit dataChanged(index(0, 0, parentIndex), index(static_cast<int>(rows.size()) - 1, 0, parentIndex),
                         {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

QVariant ModelTreeModel::data(const QModelIndex& index, int role) const
{
    const ModelTreeLine* line = LineOf(index);
    if (line == nullptr) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return QString::fromStdString(ModelTreeLineText(*line, numberFormat));
    }
    if (role == Qt::DecorationRole) {
        return icons[static_cast<int>(ImageFor(line->label))];
    }
    return {};
}
