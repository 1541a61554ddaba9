// Strokes and brushes on the canvas: what a stroke logs and where its pixels go, a document
// painted with a packaged brush surviving close and reopen, brush events, and layers a stroke
// does not touch.
#include "CanvasTestUtil.h"

#include "zarvolib/brushsettings.h"

using namespace canvas_test;

namespace {

int CountNonTransparent(const std::vector<unsigned char>& px) {
    int n = 0;
    for (size_t i = 3; i < px.size(); i += 4) n += px[i] != 0;
    return n;
}

}  // namespace

TEST_F(CanvasTest, AStrokeOnAnIdleLayerLogsItsPointsUnderOneStrokeNumber) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    const int stroke = canvas()->GetStrokeID();
    EXPECT_EQ(stroke, 1);
    Calls().Clear();

    ZPD_BeginOneStroke(handle);
    const int begin = canvas()->GetEventIndex();
    const int points[3][2] = {{40, 40}, {80, 50}, {120, 60}};
    for (int i = 0; i < 3; ++i) {
        ZPD_StrokeTo(handle, b, 0x0000FF, points[i][0], points[i][1], 0.5f, i == 0 ? 5.1f : (i == 2 ? -1.0f : 0.05f));
        // The newest index stays at the stroke's begin while the cursor follows the points.
        EXPECT_EQ(canvas()->GetMaxEventIndex(), begin);
        EXPECT_EQ(canvas()->GetEventIndex(), begin + i + 1);
    }
    EXPECT_EQ(ZPD_EndOneStroke(handle), stroke + 1);
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_IDLE);
    EXPECT_EQ(canvas()->GetEventIndex(), canvas()->GetMaxEventIndex());
    EXPECT_EQ(Calls().Count(1, 0), 0);  // no refresh was needed

    const std::vector<myeventinfo> events = Events();
    ASSERT_EQ(events.size(), 7u);
    const int expected[] = {EVENT_LAYER_ADD, EVENT_CREATE_BRUSH, EVENT_BEGIN_ONE_STROKE, EVENT_STROKE_TO,
                            EVENT_STROKE_TO, EVENT_STROKE_TO,    EVENT_END_ONE_STROKE};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].EventClass, expected[i]) << i;
        EXPECT_EQ(events[i].EventIndex, int(i) + 1);
        if (i >= 2) {
            EXPECT_EQ(events[i].StrokeID, stroke) << i;
        }
    }
    EXPECT_EQ(events[1].FileName, "brush_1.bru");
    EXPECT_EQ(events[2].Para1, 1.0f);
    EXPECT_EQ(events[3].Para2, float(0x0000FF));
    EXPECT_EQ(events[4].Para3, 80.0f);
    EXPECT_EQ(events[4].Para4, 50.0f);
    EXPECT_EQ(events[4].Para5, 0.5f);
    EXPECT_EQ(events[6].Para1, 1.0f);

    // The pixels went straight into the active texture, red in the low byte of the colour.
    const uint32_t px = PixelAt(canvas()->GetActiveTexture(), 80, 50);
    EXPECT_GT(px & 0xFF, 0u);
    EXPECT_GT(px >> 24, 0u);
    EXPECT_EQ((px >> 8) & 0xFF, 0u);
    EXPECT_EQ(PixelAt(canvas()->GetActiveTexture(), 200, 200), 0u);
}

TEST_F(CanvasTest, AStrokeDuringARefreshGoesToTheScratchTextureAndRestartsTheRefresh) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    ZPD_StartRefreshing(handle);
    ASSERT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_REFRESHING);
    EXPECT_EQ(Stroke(b, 0x00FF00, 30, 100, 200, 100), 0);
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_REFRESHING);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_GT(PixelAt(canvas()->GetActiveTexture(), 100, 100) & 0xFF, 0u);
    EXPECT_GT(PixelAt(canvas()->GetCompositeTexture(), 100, 100) & 0xFF, 0u);
    EXPECT_EQ(canvas()->GetStrokeID(), 2);
}

TEST_F(CanvasTest, APaintedDocumentShowsTheSamePixelsWhenReopened) {
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.5f);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x2040E0, 20, 30, 230, 200, 30);
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0xE02020, 200, 20, 30, 220, 30);
    const std::vector<unsigned char> before = Shown();
    EXPECT_GT(CountNonTransparent(before), 2000);
    const std::vector<int> classesBefore = Classes();

    Reopen();
    // Idle with cleared layer textures until the host refreshes.
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_IDLE);
    EXPECT_EQ(CountNonTransparent(Pixels(canvas()->GetActiveTexture())), 0);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);

    // The log holds, in order: first layer, brush, its size, a stroke, a layer, a stroke, and
    // the destruction of the brush when the host closed the document.
    std::vector<int> classes = Classes();
    ASSERT_EQ(classes.size(), classesBefore.size() + 1);
    EXPECT_EQ(classes.back(), EVENT_DESTROY_BRUSH);
    classes.erase(std::remove(classes.begin(), classes.end(), int(EVENT_STROKE_TO)), classes.end());
    EXPECT_EQ(classes, (std::vector<int>{EVENT_LAYER_ADD, EVENT_CREATE_BRUSH, EVENT_SET_BRUSH_PARAM,
                                         EVENT_BEGIN_ONE_STROKE, EVENT_END_ONE_STROKE, EVENT_LAYER_ADD,
                                         EVENT_BEGIN_ONE_STROKE, EVENT_END_ONE_STROKE, EVENT_DESTROY_BRUSH}));
    // Strokes continue above every stored stroke number.
    EXPECT_EQ(canvas()->GetStrokeID(), 3);
}

TEST_F(CanvasTest, BrushEventsRecordNamesAndOldValues) {
    EXPECT_EQ(ZPD_CreateBrushFromPackage(handle, "no_such_brush.bru"), nullptr);
    void* b = Brush();
    const float old = ZPD_GetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC);
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, old + 1.0f);
    EXPECT_FLOAT_EQ(ZPD_GetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC), old + 1.0f);
    const float s0 = ZPD_GetBrushParam(handle, b, 0), s3 = ZPD_GetBrushParam(handle, b, 3);
    ZPD_DestroyBursh(handle, b);
    brushes.clear();
    ZPD_DestroyBursh(handle, b);  // no longer known: nothing

    const std::vector<myeventinfo> ev = Events();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[1].EventClass, EVENT_CREATE_BRUSH);  // logged although it could not be made
    EXPECT_EQ(ev[1].FileName, "no_such_brush.bru");
    EXPECT_EQ(ev[3].EventClass, EVENT_SET_BRUSH_PARAM);
    EXPECT_EQ(ev[3].Para1, float(BRUSH_RADIUS_LOGARITHMIC));
    EXPECT_FLOAT_EQ(ev[3].Para2, old + 1.0f);
    EXPECT_FLOAT_EQ(ev[3].Para3, old);
    EXPECT_EQ(ev[3].FileName, "brush_1.bru");
    EXPECT_EQ(ev[4].EventClass, EVENT_DESTROY_BRUSH);
    EXPECT_FLOAT_EQ(ev[4].Para1, s0);
    EXPECT_FLOAT_EQ(ev[4].Para4, s3);
    EXPECT_EQ(ev[4].FileName, "brush_1.bru");
}

TEST_F(CanvasTest, StrokesOnATextLayerDoNothing) {
    void* b = Brush();
    ASSERT_EQ(ZPD_Layer_Add2(handle, 1, TEXT_LAYER), 2);
    ASSERT_TRUE(PumpUntilIdle());
    const size_t logged = Events().size();
    const int stroke = canvas()->GetStrokeID();
    EXPECT_EQ(Stroke(b, 0xFF, 10, 10, 100, 100), 1);
    EXPECT_EQ(Events().size(), logged);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke);
}

TEST_F(CanvasTest, WithTheMaskOperationOnStrokesPaintTheMask) {
    void* b = Brush();
    ZPD_EnableSeletionLayerOperation(handle, true);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0xFFFFFF, 40, 40, 160, 160);
    const std::vector<myeventinfo> ev = Events();
    int begins = 0;
    for (const myeventinfo& e : ev)
        if (e.EventClass == EVENT_BEGIN_ONE_STROKE || e.EventClass == EVENT_END_ONE_STROKE) {
            EXPECT_EQ(e.Para1, float(SELECTION_LAYER_FIRST_ID));
            ++begins;
        }
    EXPECT_EQ(begins, 2);
    EXPECT_NE(CountNonTransparent(Pixels(canvas()->GetMaskTexture())), 0);
    EXPECT_EQ(CountNonTransparent(Pixels(canvas()->GetActiveTexture())), 0);
}

// A point far from the one before is placed by the smoothing only once the next point is known.
// Until then the display shows the stroke reaching it all the same, drawn into the active texture
// for display only: the layer's cells, and with them the document, get that paint when the stroke
// goes on or ends, as they always did.
TEST_F(CanvasTest, TheTailOfAStrokeReachesItsLastPointOnTheDisplayButNotInTheCells) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    const int layer = ZPD_Layer_GetActive(handle);
    ZPD_BeginOneStroke(handle);
    const int xs[] = {40, 50, 60, 70, 80, 150};  // near points drawn at once, the last one far: held
    for (int i = 0; i < 6; ++i) ZPD_StrokeTo(handle, b, 0x0000FF, xs[i], 40, 0.5f, i == 0 ? 5.1f : 0.02f);
    // cell (2, 0) holds x 128..191: the stroke's cells reach no further than the point before
    auto cellPainted = [&](int x) {
        const unsigned char* cell = ZPD_Layer_GetCellBuffer(handle, layer, x / 64, 0, 1);
        return cell != nullptr && cell[(40 * 64 + x % 64) * 4 + 3] != 0;
    };
    EXPECT_TRUE(cellPainted(75));
    EXPECT_FALSE(cellPainted(145));
    EXPECT_GT(PixelAt(canvas()->GetActiveTexture(), 145, 40) >> 24, 0u) << "the tail is not shown";

    // the next point paints the held one for good, and shows the tail to itself
    ZPD_StrokeTo(handle, b, 0x0000FF, 152, 40, 0.5f, 0.02f);
    EXPECT_TRUE(cellPainted(145));
    EXPECT_GT(PixelAt(canvas()->GetActiveTexture(), 145, 40) >> 24, 0u);
    ZPD_StrokeTo(handle, b, 0x0000FF, 152, 40, 0.5f, -1.0f);
    ZPD_EndOneStroke(handle);
    EXPECT_TRUE(cellPainted(145));
}
