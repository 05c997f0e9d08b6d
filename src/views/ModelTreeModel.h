#pragma once
// The geometry model as a tree: the document's model tree lines, each under the nearest
// line before it that is one level up. A line's text is made when the view asks for it,
// so a value bound to a simulation variable shows the value at that moment.

#include "document/ModelTree.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <vector>

class SModule;
class SSimulation;

class ModelTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The pictures of the lines.
    enum class Image { Element = 0, Cylinder = 1, Block = 2, Mesh = 3, Value = 4 };

    explicit ModelTreeModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every line with those of `module` (none for null), followed by what the
    // simulation offers when it brings its own names (an FMU).
    void Rebuild(const SModule* module, const SSimulation* simulation = nullptr);
    // The printf format of the values the lines show after their text.
    void SetNumberFormat(const std::string& format);

    static Image ImageFor(const std::string& label);

    // The model object of a line (null for none).
    const SObject* ObjectAt(const QModelIndex& index) const;
    // Every line of the tree changed its text (the values at the time cursor moved).
    void ValuesChanged();

private:
    static constexpr int kRoot = -1;
    const ModelTreeLine* LineOf(const QModelIndex& index) const;

    std::vector<ModelTreeLine> lines;
    std::string numberFormat = "%.3f";
    std::vector<int> parents;                // line index of each line's parent, kRoot at the top
    std::vector<int> rowInParent;            // each line's row under its parent
    std::vector<std::vector<int>> children;  // children[i + 1]: the lines under line i; [0] the top
    QIcon icons[5];
};
