#pragma once
// The controller bar's playback slider: a horizontal slider that also shows a selection
// range (how far a run has got) as a band along its groove, and marks at the rows where
// the run had events.

#include <QSlider>

#include <vector>

class CPlaybackSlider : public QSlider {
    Q_OBJECT
public:
    explicit CPlaybackSlider(QWidget* parent = nullptr);

    void SetSelection(int start, int end);
    int SelectionStart() const { return selectionStart; }
    int SelectionEnd() const { return selectionEnd; }

    // The slider values to mark (event rows), in any order.
    void SetMarks(std::vector<int> values);
    const std::vector<int>& Marks() const { return marks; }
    // The x of every mark drawn, one per pixel column at most, left to right.
    std::vector<int> MarkColumns() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The x of the groove at slider value `value`, and the groove's rectangle.
    int XOf(int value) const;
    QRect Groove() const;
    void PaintSelection(QPainter& painter) const;
    void PaintMarks(QPainter& painter) const;

    int selectionStart = 0;
    int selectionEnd = 0;
    std::vector<int> marks;
};
