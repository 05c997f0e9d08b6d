/*
 * Keeps what the document asks of its window in plain fields and answers its questions from preset
 * values. Run notices go another way: PostRunNotice queues them on the worker thread, and
 * ProcessNotices or WaitForRunEnd takes the whole queue and passes it through Deliver on the
 * caller's thread. Only the queue is guarded by noticeMutex; the other fields have no lock and
 * belong to the owner's thread. Until the owner calls one of those two methods, queued notices do
 * not reach the document.
 */
#include "document/HeadlessHost.h"

#include "document/QuorvaDoc.h"

void HeadlessHost::SetSliderRange(int minimum, int maximum)
{
    slider.minimum = minimum;
    slider.maximum = maximum;
}

void HeadlessHost::SetSliderSelection(int start, int end)
{
    slider.selectionStart = start;
    slider.selectionEnd = end;
}

void HeadlessHost::SetSliderPosition(int position)
{
    slider.position = position;
}

void HeadlessHost::RedrawSlider()
{
    ++slider.redraws;
}

void HeadlessHost::ResetVariableCombo()
{
    comboItems.clear();
    comboSelection = -1;
}

void HeadlessHost::AddVariableComboItem(const std::string& name, int number)
{
    comboItems.push_back({name, number});
}

void HeadlessHost::SelectFirstVariableComboItem()
{
    // The selection is an index into comboItems, with -1 for none, so an empty list must not yield
    // 0.
    comboSelection = comboItems.empty() ? -1 : 0;
}

void HeadlessHost::SetTimePane(const std::string& text)
{
    timePane = text;
}

void HeadlessHost::ShowMessage(const std::string& text)
{
    messages.push_back(text);
}

bool HeadlessHost::ConfirmLibraryLoad(const std::string& path)
{
    libraryLoadQuestions.push_back(path);
    return libraryLoadAnswer;
}

bool HeadlessHost::AskYesNo(const std::string& text)
{
    yesNoQuestions.push_back(text);
    return yesNoAnswer;
}

void HeadlessHost::Beep()
{
    ++beeps;
}

void HeadlessHost::BuildScene(SModule* geometry)
{
    ++sceneBuilds;
    sceneGeometry = geometry;
}

void HeadlessHost::SetSceneFrustum(double front, double back, double fov)
{
    frontPlane = front;
    backPlane = back;
    fieldOfView = fov;
}

void HeadlessHost::StartEditor(const std::string& path)
{
    editorsStarted.push_back(path);
}

std::uint32_t HeadlessHost::MillisecondClock()
{
    if (fixedClock) {
        return *fixedClock;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cut to 32 bits makes the value wrap after 2^32 ms, about 49.7 days, and its starting
    // point is arbitrary. Only unsigned differences between two readings carry meaning.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void HeadlessHost::PostRunNotice(RunNotice notice, int rowCount)
{
    {
        // The lock ends with this block, before the notification, so that the woken thread need
        // not wait for it.
        std::lock_guard<std::mutex> lock(noticeMutex);
        notices.push_back({notice, rowCount});
    }
    noticeArrived.notify_all();
}

void HeadlessHost::Deliver(CQuorvaDoc& document, Notice notice)
{
    // The flags are set before the document is called, so code run by OnRunNotice already sees
    // them. They stay set until ForgetRunNotices, also across runs.
    sawStepTooSmall = sawStepTooSmall || notice.notice == RunNotice::StepTooSmall;
    sawRunStopped = sawRunStopped || notice.notice == RunNotice::RunStopped;
    document.OnRunNotice(notice.notice, notice.rowCount);
}

int HeadlessHost::ProcessNotices(CQuorvaDoc& document)
{
    std::deque<Notice> taken;
    {
        std::lock_guard<std::mutex> lock(noticeMutex);
        // Swapping the queue out lets the document work without the lock held. Notices posted
        // meanwhile wait for the next call and are not in the returned count.
        taken.swap(notices);
    }
    for (const Notice& notice : taken) {
        Deliver(document, notice);
    }
    return static_cast<int>(taken.size());
}

bool HeadlessHost::WaitForRunEnd(CQuorvaDoc& document, std::chrono::milliseconds timeout)
{
    // The deadline is computed once, so arriving rows do not restart the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::deque<Notice> taken;
        {
            std::unique_lock<std::mutex> lock(noticeMutex);
            // The condition also catches notices queued before the wait began. False means the
            // queue was still empty at the deadline.
            if (!noticeArrived.wait_until(lock, deadline, [this] { return !notices.empty(); })) {
                return false;
            }
            taken.swap(notices);
        }
        bool ended = false;
        for (const Notice& notice : taken) {
            Deliver(document, notice);
            // Only RunFinished ends the wait; RunStopped and StepTooSmall are merely noted. The
            // rest of the batch is still delivered after it.
            ended = ended || notice.notice == RunNotice::RunFinished;
        }
        if (ended) {
            // Anything posted after the end belongs to no run; hand it over as well.
            ProcessNotices(document);
            return true;
        }
    }
}

void HeadlessHost::ForgetRunNotices()
{
    sawStepTooSmall = false;
    sawRunStopped = false;
}
