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
    // The groove, and where the handle's middle runs along it: from `left`, over `span`
    // pixels.
    struct Track {
        QRect groove;
        int left = 0;
        int span = 0;
    };
    struct ColumnsKey {
        int minimum = 0;
        int maximum = 0;
        QSize size;
        unsigned revision = 0;
        bool operator==(const ColumnsKey&) const = default;
    };
    Track TrackGeometry() const;
    // The x of the groove at slider value `value`.
    int XOf(const Track& track, int value) const;
    void PaintSelection(QPainter& painter) const;
    void PaintMarks(QPainter& painter) const;

    int selectionStart = 0;
    int selectionEnd = 0;
    std::vector<int> marks;
    unsigned marksRevision = 0;
    mutable ColumnsKey columnsKey{0, 0, QSize(), ~0u};
    mutable std::vector<int> columns;
};
