// The log bar as the log stream's sink: line bound, clearing, scrolling, and lines
// written from another thread.

#include "AppTestSupport.h"

#include "app/LogBar.h"
#include "document/WinBuf.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes text to a stream and checks which lines the log bar ends up showing. Text goes from the
// stream into the buffer, which cuts it into lines and passes finished ones to the bar as its
// sink; they are queued and appear only once Deliver runs the posted events. Most checks therefore
// write, deliver and then compare the list, in some cases also with the lines the buffer itself
// keeps. Writing may happen on another thread, but delivery stays on the test's own.
class LogBarTest : public ::testing::Test {
protected:
    LogBarTest() : buffer(&bar), out(&buffer) {}
    // Detaches the bar while all members are still alive, so the buffer has no sink left when they
    // are destroyed.
    ~LogBarTest() override { buffer.SetSink(nullptr); }

    // Delivers the lines queued to the bar.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    QStringList Shown() const
    {
        QStringList lines;
        for (int i = 0; i < bar.List()->count(); ++i) {
            lines << bar.List()->item(i)->text();
        }
        return lines;
    }
    QStringList Kept() const
    {
        QStringList lines;
        for (const std::string& line : buffer.Lines()) {
            lines << QString::fromStdString(line);
        }
        return lines;
    }

    // The order matters: the buffer is given the bar's address and the stream the buffer's, so
    // each is constructed after the one it uses.
    CLogBar bar;
    SWinBuf buffer;
    std::ostream out;
};

TEST_F(LogBarTest, IsTheLogOutputDockForTheTopOrBottomInAFixedPitchFont)
{
    EXPECT_EQ(bar.windowTitle(), "Log Output");
    EXPECT_EQ(bar.objectName(), "32772");
    EXPECT_EQ(bar.allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    EXPECT_EQ(bar.sizeHint(), QSize(220, 200));
    EXPECT_TRUE(QFontInfo(bar.List()->font()).fixedPitch());
    EXPECT_EQ(bar.toggleViewAction()->text(), "&Log");
}

TEST_F(LogBarTest, StartsDockedAtTheBottom200PixelsHigh)
{
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.addDockWidget(Qt::BottomDockWidgetArea, &bar);
    frame.resize(800, 600);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.height(), 200);
    EXPECT_EQ(frame.dockWidgetArea(&bar), Qt::BottomDockWidgetArea);
    out << "Simulation finished" << std::endl;
    Deliver();
    kinovo::test::SaveScreenshot(&frame, "logbar");
    // Docking made the frame the bar's parent, and a parent deletes its children. The bar is a
    // member of the fixture, so it must be taken back before the frame goes out of scope.
    frame.removeDockWidget(&bar);
    bar.setParent(nullptr);
}

TEST(LogBar, MadeWithTheFrameAsParentAlsoStarts200PixelsHigh)
{
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    // Here the frame owns the bar and deletes it, so nothing has to be undone at the end.
    auto* bar = new CLogBar(&frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
    frame.resize(800, 600);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->height(), 200);
}

TEST_F(LogBarTest, AWrittenLineArrivesOnlyWhenItsNewlineIsWrittenAndOnlyThroughTheEventLoop)
{
    out << "abc";
    Deliver();
    EXPECT_TRUE(Shown().isEmpty());
    out << '\n';
    EXPECT_TRUE(Shown().isEmpty());  // queued, even on the GUI thread
    Deliver();
    EXPECT_EQ(Shown(), QStringList{"abc"});
}

TEST_F(LogBarTest, KeepsTheNewest65Lines)
{
    for (int i = 1; i <= 70; ++i) {
        out << "line " << i << '\n';
    }
    Deliver();
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 65);
    EXPECT_EQ(shown.front(), "line 6");
    EXPECT_EQ(shown.back(), "line 70");
    EXPECT_EQ(shown, Kept());
}

TEST_F(LogBarTest, AFormFeedClearsTheListAndTheNextLineStartsAfresh)
{
    // The form feed removes "one" and "two". The next line is written in two pieces that must be
    // joined, and its carriage return must not show up in the text.
    out << "one\ntwo\n\fthr" << "ee\r\n";
    Deliver();
    EXPECT_EQ(Shown(), QStringList{"three"});
}

TEST_F(LogBarTest, LinesWrittenWhileHiddenAreThereWhenShownAgain)
{
    bar.show();
    bar.hide();
    out << "while hidden\n";
    Deliver();
    bar.show();
    EXPECT_EQ(Shown(), QStringList{"while hidden"});
}

TEST_F(LogBarTest, LinesFromTwoThreadsAllArriveWholeAndEachThreadsInOrder)
{
    constexpr int perThread = 30;  // both together stay within the 65 lines kept
    std::thread worker([this] {
        // The worker has a stream of its own, as a std::ostream must not be used by two threads at
        // once. Only the buffer is shared.
        std::ostream workerOut(&buffer);
        for (int i = 0; i < perThread; ++i) {
            workerOut << "worker line " << i << " of the simulation thread\n";
        }
    });
    for (int i = 0; i < perThread; ++i) {
        out << "gui line " << i << '\n';
    }
    // Joined before delivering, so that all the worker's lines are already queued.
    worker.join();
    Deliver();

    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 2 * perThread);
    EXPECT_EQ(shown, Kept());  // the order the buffer finished them in
    QStringList fromWorker;
    QStringList fromGui;
    for (const QString& line : shown) {
        (line.startsWith("worker") ? fromWorker : fromGui) << line;
    }
    ASSERT_EQ(fromWorker.size(), perThread);
    ASSERT_EQ(fromGui.size(), perThread);
    for (int i = 0; i < perThread; ++i) {
        EXPECT_EQ(fromWorker[i], QString("worker line %1 of the simulation thread").arg(i));
        EXPECT_EQ(fromGui[i], QString("gui line %1").arg(i));
    }
}

TEST_F(LogBarTest, AFloodFromTheWorkerLeavesItsLast65LinesInOrder)
{
    std::thread worker([this] {
        std::ostream workerOut(&buffer);
        for (int i = 0; i < 5000; ++i) {
            workerOut << "row " << i << '\n';
        }
    });
    worker.join();
    Deliver();
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 65);
    // Rows 0 to 4999 were written, so the newest 65 start at 5000 - 65 = 4935.
    EXPECT_EQ(shown.front(), "row 4935");
    EXPECT_EQ(shown.back(), "row 4999");
}

TEST_F(LogBarTest, TheNewestLineIsTheBottomVisibleOneOnceTheListIsFull)
{
    bar.setFloating(true);
    bar.show();
    bar.resize(300, 160);
    QCoreApplication::processEvents();
    QListWidget* list = bar.List();
    // Goes beyond 65 on purpose: the newest line must stay in view while the list fills and also
    // once old lines drop out.
    for (int n = 1; n <= 80; ++n) {
        out << "line " << n << '\n';
        Deliver();
        const int rowHeight = list->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        // Whole rows only: a viewport of 100 pixels with rows of 15 holds 6.
        const int fitting = list->viewport()->height() / rowHeight;
        ASSERT_GE(fitting, 2);
        const int count = list->count();
        const QRect newest = list->visualItemRect(list->item(count - 1));
        // In view from top to bottom (lines are wider than the list: it scrolls sideways).
        EXPECT_GE(newest.top(), 0) << "after line " << n;
        EXPECT_LE(newest.bottom(), list->viewport()->rect().bottom()) << "after line " << n;
        const int top = list->indexAt(QPoint(1, 1)).row();
        // With 6 rows fitting, 10 lines put row 4 at the top; while fewer lines than fit are
        // there, the top stays at row 0.
        EXPECT_EQ(top, std::max(0, count - fitting)) << "after line " << n;
    }
}

TEST_F(LogBarTest, ContextMenuOffersTheDisabledObjectItemAndHidesTheBar)
{
    QMenu* menu = bar.ContextMenu();
    ASSERT_NE(menu, nullptr);
    QAction* object = nullptr;
    QAction* hide = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "&Object") object = action;
        if (action->text() == "&Hide") hide = action;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->isEnabled());
    EXPECT_EQ(object->data().toInt(), 32771);
    ASSERT_NE(hide, nullptr);
    bar.show();
    // Triggers the action without opening the menu, which would block the test.
    hide->trigger();
    EXPECT_FALSE(bar.isVisible());
}

} // namespace
