/*
 * Asks for the frame rate and frame size of a video. The constructor builds three bounded number
 * boxes, and the two getters read them directly, so there is no stored copy to keep in step and no
 * accept() of its own.
 */
#include "app/dialogs/VideoExportDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

// The box has no parent yet; the dialog's layout gives it one. The start value is brought into the
// range first: a view 1 pixel wide starts at 2.
QSpinBox* NumberBox(const QString& name, int low, int high, int value)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(std::clamp(value, low, high));
    return box;
}

} // namespace

CVideoExportDialog::CVideoExportDialog(QSize viewSize, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Save view as video"));
    rate = NumberBox(QStringLiteral("rate"), 1, 240, defaultFramesPerSecond);
    rate->setSuffix(tr(" frames/s"));
    // The encoders take 2 to 16384 pixels a side.
    width = NumberBox(QStringLiteral("width"), 2, 16384, viewSize.width());
    height = NumberBox(QStringLiteral("height"), 2, 16384, viewSize.height());

    auto* size = new QHBoxLayout;
    size->addWidget(width);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(height);
    size->addWidget(new QLabel(tr("pixels")));

    auto* form = new QFormLayout;
    form->addRow(tr("Frame rate:"), rate);
    form->addRow(tr("Size:"), size);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installing the layout on the dialog makes the dialog own the widgets placed in it, nested
    // ones included.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int CVideoExportDialog::FramesPerSecond() const
{
    return rate->value();
}

QSize CVideoExportDialog::FrameSize() const
{
    return {width->value(), height->value()};
}
