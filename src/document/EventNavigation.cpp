// The time cursor's moves between the events of the current DataSet, and their marks on
// the playback slider.

#include "document/QuorvaDoc.h"

#include "simulation/Simulation.h"

#include <algorithm>

// Gives nothing while the clock plays, or when there is no simulation, current DataSet or row, so
// the two commands and their two Can... queries share one answer.
std::optional<SRunEvent> CQuorvaDoc::EventBeside(bool after) const
{
    const SDataSet* dataSet = CurrentDataSet();
    if (!simulation || dataSet == nullptr || clock.Playing() || RowCount() < 1) {
        return std::nullopt;
    }
    const auto cursor = static_cast<std::size_t>(timeIndex);
    std::optional<SRunEvent> found = after ? dataSet->events.NextAfter(cursor) : dataSet->events.PreviousBefore(cursor);
    // Only rows below RowCount() can be shown: with 100 rows, an event at row 99 is returned and
    // one at row 100 is not.
    if (found && found->row >= static_cast<std::size_t>(RowCount())) {
        return std::nullopt;
    }
    return found;
}

void CQuorvaDoc::OnNextEvent()
{
    if (const std::optional<SRunEvent> next = EventBeside(true)) {
        SetTimeIndex(static_cast<int>(next->row));
    }
}

void CQuorvaDoc::OnPreviousEvent()
{
    if (const std::optional<SRunEvent> previous = EventBeside(false)) {
        SetTimeIndex(static_cast<int>(previous->row));
    }
}

bool CQuorvaDoc::CanGoToNextEvent() const
{
    return EventBeside(true).has_value();
}

bool CQuorvaDoc::CanGoToPreviousEvent() const
{
    return EventBeside(false).has_value();
}

// The DataSet's address and its event revision together tell whether the marks last sent still
// hold; `force` sends them even when both are unchanged. Without a DataSet an empty list goes out,
// which clears the slider.
void CQuorvaDoc::UpdateSliderMarks(bool force)
{
    const SDataSet* dataSet = CurrentDataSet();
    const std::uint64_t revision = dataSet != nullptr ? dataSet->events.Revision() : 0;
    if (!force && dataSet == markedDataSet && revision == markedRevision) {
        return;
    }
    markedDataSet = dataSet;
    markedRevision = revision;
    std::vector<int> rows;
    if (dataSet != nullptr) {
        for (const SRunEvent& record : dataSet->events.Records()) {
            // The slider takes int rows, so a larger row is held at 2147483647 before the cast.
            rows.push_back(static_cast<int>(std::min<std::size_t>(record.row, 0x7fffffff)));
        }
    }
    host.SetSliderMarks(rows);
}
