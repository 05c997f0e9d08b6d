#pragma once
// The Graph Settings dialog: the time span a graph view shows, in the simulation's time
// unit. The entry must be a number above 0; a bad one is refused with the message the
// other dialogs' number fields give, and the dialog stays open.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace kinovo {

struct TimeWindowCheck {
    bool accepted = false;
    double value = 0.0;
    QString message;  // why it was refused
};

// The dialog's data exchange for field 1037: a number (blanks around it allowed), and
// from 0 to the largest double, where an entry of exactly 0 counts as -1 so that it is
// refused too.
TimeWindowCheck CheckTimeWindow(const QString& text);

} // namespace kinovo

class CGraphSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 189;
    static constexpr int kTimeWindowField = 1037;

    explicit CGraphSettings(QWidget* parent = nullptr);

    void SetTimeWindow(double value);
    // The confirmed entry (valid after the dialog was accepted).
    double TimeWindow() const { return timeWindow; }
    QLineEdit* TimeWindowEdit() const { return timeWindowEdit; }

    // "centred on the data": the value axis on the midpoint of the range seen.
    void SetCentredOnData(bool centred);
    bool CentredOnData() const;
    QCheckBox* CentredBox() const { return centredBox; }

public slots:
    void accept() override;

private:
    QLineEdit* timeWindowEdit = nullptr;
    QCheckBox* centredBox = nullptr;
    double timeWindow = 0.0;
};
