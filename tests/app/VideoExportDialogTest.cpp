// The frame rate and size of Save view as video.

#include "app/dialogs/VideoExportDialog.h"

#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The object names are the link to the dialog here: findChild returns null for a name no spin box
// carries, and the tests use the result unchecked.
QSpinBox* Box(CVideoExportDialog& dialog, const char* name)
{
    return dialog.findChild<QSpinBox*>(QString::fromLatin1(name));
}

TEST(VideoExportDialogTest, StartsAtThirtyFramesAndTheViewsSizeWithinTheEncodersLimits)
{
    const struct {
        QSize view;
        QSize offered;
    } cases[] = {
        {{640, 480}, {640, 480}},
        {{321, 199}, {321, 199}},        // rounded to even only when encoded
        {{1, 0}, {2, 2}},                // a collapsed view
        {{30000, 500}, {16384, 500}},
    };
    for (const auto& c : cases) {
        // The offered size comes from the view passed in, so each case builds its own dialog. A
        // width of 30000 is cut to 16384 while its height of 500 stays.
        CVideoExportDialog dialog(c.view);
        EXPECT_EQ(dialog.FramesPerSecond(), 30);
        EXPECT_EQ(dialog.FrameSize(), c.offered) << c.view.width() << "x" << c.view.height();
    }
}

TEST(VideoExportDialogTest, TakesWhatTheUserEntersWithinRange)
{
    CVideoExportDialog dialog({400, 300});
    Box(dialog, "rate")->setValue(60);
    Box(dialog, "width")->setValue(1280);
    Box(dialog, "height")->setValue(720);
    EXPECT_EQ(dialog.FramesPerSecond(), 60);
    EXPECT_EQ(dialog.FrameSize(), QSize(1280, 720));
    // QSpinBox::setValue clamps to the box's range, so 1000 becomes the maximum, 240.
    Box(dialog, "rate")->setValue(1000);
    EXPECT_EQ(dialog.FramesPerSecond(), 240) << "the encoders' highest rate";
}

} // namespace
