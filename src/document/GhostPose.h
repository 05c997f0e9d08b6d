#pragma once
// The reference run's bodies drawn beside the current run's: while one lives, the model
// stands as the reference DataSet stood at the time the model shows now (its row at that
// time, or the last row before it; before its first row, the first). No view is told: it
// lives inside the drawing of a frame. Every value is put back, exactly, when it goes.

#include <vector>

class CQuorvaDoc;
class SDataSet;

namespace kinovo {

// The row of `dataSet` whose time is the last at or before `time` (of rows with equal
// times the later one); 0 before the first row. -1 without rows.
int RowAtOrBefore(const SDataSet& dataSet, double time);

class GhostPose {
public:
    explicit GhostPose(CQuorvaDoc& document);
    ~GhostPose();
    GhostPose(const GhostPose&) = delete;
    GhostPose& operator=(const GhostPose&) = delete;

    // False when there is nothing to draw: no reference DataSet (or it is the current
    // one), no rows, or rows of another width.
    bool Posed() const { return posed; }

private:
    CQuorvaDoc& document;
    std::vector<double> state;
    std::vector<double> params;
    std::vector<double> insig;
    std::vector<double> anim;
    int discState = 0;
    bool posed = false;
};

} // namespace kinovo
