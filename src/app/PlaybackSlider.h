#pragma once
// The controller bar's playback slider: a horizontal slider that also shows a selection
// range (how far a run has got) as a band along its groove.

#include <QSlider>

class CPlaybackSlider : public QSlider {
    Q_OBJECT
public:
    explicit CPlaybackSlider(QWidget* parent = nullptr);

    void SetSelection(int start, int end);
    int SelectionStart() const { return selectionStart; }
    int SelectionEnd() const { return selectionEnd; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selectionStart = 0;
    int selectionEnd = 0;
};
