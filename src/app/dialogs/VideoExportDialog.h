#pragma once
// Save view as video, after the file was chosen: the frame rate (1 to 240, 30 at first)
// and the size of the frames (the view's at first; odd sizes are rounded down to even
// when the video is encoded).

#include <QDialog>
#include <QSize>

class QSpinBox;

class CVideoExportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int defaultFramesPerSecond = 30;

    CVideoExportDialog(QSize viewSize, QWidget* parent = nullptr);

    // Meaningful once the dialog was accepted.
    int FramesPerSecond() const;
    QSize FrameSize() const;

private:
    QSpinBox* rate = nullptr;
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
};
