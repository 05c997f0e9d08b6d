// The relay coalesces the worker's row reports: the host learns "rows up to N exist" at
// most once per interval, and always the last count before the run's end.

#include "document/ControllerRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A host that keeps the run notices in the order they arrive and ignores the other calls.
// Settings() has no store to return a reference to, so a call to it aborts the test program.
struct RecordingHost : DocumentHost {
    void SetSliderRange(int, int) override {}
    void SetSliderSelection(int, int) override {}
    void SetSliderPosition(int) override {}
    void RedrawSlider() override {}
    void ResetVariableCombo() override {}
    void AddVariableComboItem(const std::string&, int) override {}
    void SelectFirstVariableComboItem() override {}
    void SetTimePane(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void Beep() override {}
    SettingsStore& Settings() override { std::abort(); }
    void BuildScene(SModule*) override {}
    void SetSceneFrustum(double, double, double) override {}
    void StartEditor(const std::string&) override {}
    std::uint32_t MillisecondClock() override { return 0; }
    void PostRunNotice(RunNotice notice, int rowCount) override { posted.emplace_back(notice, rowCount); }

    std::vector<std::pair<RunNotice, int>> posted;
};

using Posts = std::vector<std::pair<RunNotice, int>>;

// Reports the counts from `from` to `to`, both included, one call per row as a worker would;
// nothing is reported if `from` is greater.
void ReportRows(kinovo::ControllerRelay& relay, int from, int to)
{
    for (int rows = from; rows <= to; ++rows) {
        relay.OdeNotify(SOdeMessage::RowAdded, rows);
    }
}

// With an interval of one hour no second report falls due by time. Row 1 goes out at once, rows 2
// to 100000 are held, and the end notice first pushes out the held count 100000, so the host knows
// the full count before it hears of the end.
TEST(ControllerRelay, RowsWithinTheIntervalAreHeldAndHandedOverBeforeEveryRunEnd)
{
    const struct {
        SOdeMessage end;
        Posts ending;
    } cases[] = {
        {SOdeMessage::RunFinished, {{RunNotice::RunFinished, 100000}}},
        {SOdeMessage::RunStopped, {{RunNotice::RunStopped, 100000}}},
        {SOdeMessage::StepTooSmall, {{RunNotice::StepTooSmall, 100000}}},
    };
    for (const auto& c : cases) {
        // A fresh host and relay for each kind of end, so that no held count or time of the last
        // post carries over.
        RecordingHost host;
        kinovo::ControllerRelay relay(host, 1h);
        ReportRows(relay, 1, 100000);
        relay.OdeNotify(c.end, 100000);
        Posts expected{{RunNotice::RowAdded, 1}, {RunNotice::RowAdded, 100000}};
        expected.insert(expected.end(), c.ending.begin(), c.ending.end());
        EXPECT_EQ(host.posted, expected);
    }
}

// The stop hands over the held count 3, which leaves nothing pending for the finish that follows.
// Row 5 is missing from the expected list because it is held within the hour and no run end comes
// to release it.
TEST(ControllerRelay, AStopIsFollowedByTheFinishWithoutARepeatedCount)
{
    RecordingHost host;
    kinovo::ControllerRelay relay(host, 1h);
    ReportRows(relay, 1, 3);
    relay.OdeNotify(SOdeMessage::RunStopped, 3);
    relay.OdeNotify(SOdeMessage::RunFinished, 3);
    // The next run's first row is handed over at once.
    ReportRows(relay, 4, 5);
    EXPECT_EQ(host.posted, (Posts{{RunNotice::RowAdded, 1},
                                  {RunNotice::RowAdded, 3},
                                  {RunNotice::RunStopped, 3},
                                  {RunNotice::RunFinished, 3},
                                  {RunNotice::RowAdded, 4}}));
}

// A zero interval has passed by the time of any report, so no count is held back. The finish then
// adds no second RowAdded for 3, which the host already has.
TEST(ControllerRelay, RowsSlowerThanTheIntervalAreEachHandedOver)
{
    RecordingHost host;
    kinovo::ControllerRelay relay(host, 0s);
    ReportRows(relay, 1, 3);
    relay.OdeNotify(SOdeMessage::RunFinished, 3);
    EXPECT_EQ(host.posted, (Posts{{RunNotice::RowAdded, 1},
                                  {RunNotice::RowAdded, 2},
                                  {RunNotice::RowAdded, 3},
                                  {RunNotice::RunFinished, 3}}));
}

} // namespace
