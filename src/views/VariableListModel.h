#pragma once
// The lines of the state and parameter views: a name column and a value column. Names
// are fixed when the lines are built; values are formatted afresh whenever the view asks
// for them. Only the value column edits, and only while no run is in progress; an edit
// goes straight into the simulation's current values, marks the document modified and
// as having edited values, and updates the variables (which redraws the views).

#include <QAbstractTableModel>
#include <QStringList>

#include <string>

class CQuorvaDoc;

class VariableListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    VariableListModel(CQuorvaDoc& document, QString valueTitle, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // One line per name of the loaded simulation.
    void Rebuild();
    // No lines.
    void Clear();
    // Every value is shown afresh.
    void RefreshValues();

protected:
    virtual QStringList Names() const = 0;
    // The value of `line`; empty when the simulation holds none for it.
    virtual QString ValueText(int line) const = 0;
    // Stores the edited text; false (with a line in the log) when it was refused.
    virtual bool StoreText(int line, const std::string& text) = 0;
    virtual bool LineEditable(int line) const
    {
        (void)line;
        return true;
    }

    CQuorvaDoc& document;

private:
    bool CanEdit() const;
    QVariant OwnName(const QString& name) const;

    QString valueTitle;
    QStringList names;
};

// The time variable, every state and the discrete state of the current state.
class StateListModel : public VariableListModel {
    Q_OBJECT
public:
    explicit StateListModel(CQuorvaDoc& document, QObject* parent = nullptr);

protected:
    QStringList Names() const override;
    QString ValueText(int line) const override;
    bool StoreText(int line, const std::string& text) override;
    bool LineEditable(int line) const override;
};

// The current parameters.
class ParamListModel : public VariableListModel {
    Q_OBJECT
public:
    explicit ParamListModel(CQuorvaDoc& document, QObject* parent = nullptr);

protected:
    QStringList Names() const override;
    QString ValueText(int line) const override;
    bool StoreText(int line, const std::string& text) override;
};
