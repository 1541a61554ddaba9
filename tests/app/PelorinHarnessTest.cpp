// The in-process harness itself: the whole application starts in fresh folders, a synthetic
// drag paints where the pointer went and is recorded in the working document, and the
// application stops cleanly. (Starting it again in the same process is what the start-up
// tests do.)
#include <gtest/gtest.h>

#include <QColor>

#include "DrawView.h"
#include "FrameChecks.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "StoredStrokes.h"

using pel2d::CCPoint;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;
using pelorin_test::StoredStrokeCount;

TEST(PelorinHarness, StartsTheApplicationPaintsADragWhereThePointerWentAndStopsCleanly) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    ASSERT_NE(harness.drawView(), nullptr);
    ASSERT_NE(harness.drawView()->getCanvas(), nullptr);

    // a horizontal stroke through the middle of the view, clear of the bars along the top
    const float midY = static_cast<float>(harness.viewHeight()) / 2;
    const CCPoint from(300, midY);
    const CCPoint to(600, midY);
    const CCPoint middle(450, midY);
    ASSERT_TRUE(isWhite(harness.pixel(middle))) << "the new drawing is not blank where the stroke goes";
    harness.drag(from, to, 20);
    EXPECT_TRUE(harness.waitUntil([&] { return !isWhite(harness.pixel(middle)); }))
        << "no paint where the pointer went";
    // above and below the stroke the canvas stays blank
    EXPECT_TRUE(isWhite(harness.pixel(CCPoint(450, midY + 120))));
    EXPECT_TRUE(harness.drawView()->doesNeedSave());

    harness.stop();
    EXPECT_EQ(StoredStrokeCount(harness.workingFile()), 1);
}
