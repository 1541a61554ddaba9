// Refresh and compositing: which texture each layer lands in, the refresh statuses, the host
// callbacks and their threads, the display while idle and after a move, and the view
// conversions.
#include "CanvasTestUtil.h"

#include <set>

#include "kestrum/VirtualLayer.h"
#include "zarvolib/brushsettings.h"

using namespace canvas_test;

namespace {

bool Painted(uint32_t px) { return (px & 0xFF) != 0; }

}  // namespace

TEST_F(CanvasTest, EachLayerLandsInItsTextureAndTheRefreshReportsOnTheRightThreads) {
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.0f);
    // Bottom to top: 1 (red at x 40), 2 (green at x 128), 3 (blue at x 210); 2 active.
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 40, 20, 40, 230);
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x00FF00, 128, 20, 128, 230);
    ZPD_Layer_Add(handle, 2);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0xFF0000, 210, 20, 210, 230);
    ZPD_Layer_SetActive(handle, 2);
    ZPD_Layer_Add2(handle, 0, SELECTION_LAYER);
    ASSERT_TRUE(PumpUntilIdle());

    Calls().Clear();
    ZPD_StartRefreshing(handle);
    std::set<int> statuses;
    ASSERT_TRUE([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            ZPD_CanvasDisplayPrepare(handle);
            statuses.insert(canvas()->GetRefreshStatus());
            if (canvas()->GetRefreshStatus() == REFRESH_STATUS_IDLE) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }());
    // The layers may all finish within one frame; the canvas never shows another status.
    for (int status : statuses)
        EXPECT_TRUE(status == REFRESH_STATUS_REFRESHING || status == REFRESH_STATUS_ACTIVE_REFRESHED ||
                    status == REFRESH_STATUS_IDLE)
            << status;

    const struct {
        CDisplayTexture* texture;
        bool red, green, blue;
    } expect[] = {
        {canvas()->GetBelowTexture(), true, false, false},   {canvas()->GetActiveTexture(), false, true, false},
        {canvas()->GetAboveTexture(), false, false, true},   {canvas()->GetMaskTexture(), false, false, false},
        {canvas()->GetCompositeTexture(), true, true, true},
    };
    for (const auto& e : expect) {
        EXPECT_EQ(Painted(PixelAt(e.texture, 40, 128)), e.red);
        EXPECT_EQ(Painted(PixelAt(e.texture, 128, 128)), e.green);
        EXPECT_EQ(Painted(PixelAt(e.texture, 210, 128)), e.blue);
    }

    // One completion, one end marker per layer taken over here, progress from the threads.
    const std::thread::id me = std::this_thread::get_id();
    int completions = 0, ends = 0, fromThreads = 0;
    for (const HostCalls::Call& c : Calls().Snapshot()) {
        if (c.kind == 1) {
            ++completions;
            EXPECT_EQ(c.thread, me);
        } else if (c.kind == 2) {
            ++ends;
            EXPECT_EQ(c.value, 2);
            EXPECT_EQ(c.thread, me);
        } else {
            EXPECT_EQ(c.kind, 0);
            EXPECT_TRUE(c.value == 2 || c.value == 100);
            EXPECT_NE(c.thread, me);
            ++fromThreads;
        }
    }
    EXPECT_EQ(completions, 1);
    EXPECT_GE(ends, 3);
    EXPECT_GE(fromThreads, 3);
    EXPECT_EQ(canvas()->GetCommittedView().width, kSize);
}

TEST_F(CanvasTest, TheDisplayShowsLayersWhenIdleAndTheScaledCompositeAfterAMove) {
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.3f);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 100, 100, 110, 110, 4);
    ASSERT_TRUE(PumpUntilIdle());

    pelorin_test::OffscreenTarget screen(kSize, kSize);
    ASSERT_TRUE(screen.complete());
    auto draw = [&] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Frame();
        ZPD_CanvasDisplayPrepare(handle);
        ZPD_CanvasDisplay2(handle, qvpoint{0, 0}, qvpoint{float(kSize), float(kSize)}, qvpoint{0, 0},
                           qvpoint{float(kSize), float(kSize)});
    };
    // The screen's rows count from the bottom: canvas y maps to screen row kSize - 1 - y.
    auto red = [&](int x, int y) {
        // The soft brush over the white background: red clearly above green and blue.
        const uint32_t px = screen.pixel(x, kSize - 1 - y);
        return int(px >> 24) - int((px >> 16) & 0xFF) > 0x30 && int(px >> 24) - int((px >> 8) & 0xFF) > 0x30;
    };
    draw();
    EXPECT_TRUE(red(105, 105));
    EXPECT_FALSE(red(30, 30));
    EXPECT_FALSE(red(180, 180));

    // Zoomed in twice around the canvas centre: the composite is drawn twice as large until a
    // refresh, and canvas (105, 105) appears at view ((105 - 64) * 2, (105 - 64) * 2).
    ZPD_MoivingToPos(handle, ZP_RECT{64, 64, 128, 128});
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_MOVING);
    draw();
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_MOVING);
    EXPECT_TRUE(red(82, 82));
    EXPECT_FALSE(red(20, 20));
    int x = 0, y = 0, w = 0, h = 0;
    ZPD_GetPos(handle, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{64, 64, 128, 128}));

    // After the refresh the layers show the new view themselves.
    ZPD_StartRefreshing(handle);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(canvas()->GetCommittedView().width, 128);
    draw();
    EXPECT_TRUE(red(82, 82));
    EXPECT_FALSE(red(20, 20));
}

TEST_F(CanvasTest, AMoveDuringARefreshCancelsItAndNothingRunsUntilTheNextStart) {
    ASSERT_TRUE(PumpUntilIdle());
    ZPD_Layer_Add(handle, 1);
    ZPD_MoivingToPos(handle, ZP_RECT{-64, -64, 512, 512});
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_MOVING);
    for (CVirtualLayer* layer : canvas()->GetLayers()) EXPECT_NE(layer->GetStatus(), LAYER_STATUS_REFRESHING);
    for (int i = 0; i < 5; ++i) ZPD_CanvasDisplayPrepare(handle);
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_MOVING);
    EXPECT_EQ(canvas()->GetCommittedView().width, kSize);
    ZPD_StartRefreshing(handle);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(canvas()->GetCommittedView().width, 512);
}

TEST_F(CanvasTest, ViewConversionsUseTheCommittedViewAndRoundTrip) {
    ASSERT_TRUE(PumpUntilIdle());
    Frame();
    const qvpoint points[] = {{0, 0}, {128, 64}, {255.5f, 3.25f}, {-40, 300}};
    for (const qvpoint& p : points) {
        qvpoint q = p;
        ZPD_ConvertLogicalToView(handle, &q);
        // One canvas pixel per display pixel, display y up.
        EXPECT_FLOAT_EQ(q.x, p.x);
        EXPECT_FLOAT_EQ(q.y, float(kSize) - p.y);
        ZPD_ConvertViewToLogical(handle, &q);
        EXPECT_NEAR(q.x, p.x, 1e-3);
        EXPECT_NEAR(q.y, p.y, 1e-3);
    }
    // A pending move changes nothing until it is refreshed.
    ZPD_MoivingToPos(handle, ZP_RECT{0, 0, 128, 128});
    qvpoint q{64, 64};
    ZPD_ConvertLogicalToView(handle, &q);
    EXPECT_FLOAT_EQ(q.x, 64.0f);

    const struct {
        ZP_RECT view;
        int cx, cy;
    } cells[] = {{{-1024, -1024, 2048, 2048}, 0, 0}, {{-100, -100, 50, 50}, -1, -1}, {{0, 0, 256, 256}, 2, 2}};
    for (const auto& c : cells) {
        canvas()->MoivingToPos(c.view);
        int cx = 9, cy = 9;
        canvas()->GetPosCellCenter(cx, cy);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
    }
}

TEST_F(CanvasTest, ClosingWhileLayersRefreshEndsEveryThreadAndRegistryRecord) {
    ASSERT_TRUE(PumpUntilIdle());
    for (int i = 0; i < 4; ++i) ZPD_Layer_Add(handle, i);
    ZPD_StartRefreshing(handle);
    CPaintCanvas* c = canvas();
    Close();
    CQVContextInfo* info = CQVContextInfo::GetCQVContextInfo();
    EXPECT_NE(info->GetCurrentContext(), c);
    // Reopened: the document is intact and refreshes to the end.
    Open();
    Calls().Clear();
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 5);
    ZPD_RefreshFrameBuffer(handle);
    EXPECT_EQ(Calls().Count(1, 0), 1);
    RefreshAll();
}

// Every layer refreshes at once and plain layers draw straight into their texture: what the
// canvas shows must be what drawing the layers one by one through the scratch texture gives
// (WaitRefreshed composes them so), pixel for pixel, with layers faded, filtered and hidden among
// them. At one canvas pixel per display pixel every pixel comes from one cell of a layer, so the
// pixels do not depend on how the cells were split among frames (at other zooms the edges of
// neighbouring cells may both touch a pixel, and the layers go through the scratch texture as
// they always did).
TEST_F(CanvasTest, RefreshShowsThePixelsOfLayersDrawnOneByOneThroughScratch) {
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.5f);
    ASSERT_TRUE(PumpUntilIdle());
    const unsigned colours[] = {0x2040E0, 0x30C020, 0xC03020, 0x808000, 0x0080C0, 0x6060FF};
    for (int i = 0; i < 6; ++i) {
        if (i > 0) ZPD_Layer_Add(handle, i);
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, colours[i], 10 + i * 20, 20, 240 - i * 15, 230);
        Stroke(b, colours[5 - i], 20, 40 + i * 30, 240, 200 - i * 20);
    }
    const int faded = ZPD_Layer_GetIDWithOrder(handle, 1), filtered = ZPD_Layer_GetIDWithOrder(handle, 2);
    ZPD_Layer_SetAlpha(handle, faded, 128, true);
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, filtered, "Grayscale"), 0);
    ZPD_Layer_SetVisible(handle, ZPD_Layer_GetIDWithOrder(handle, 4), false);
    ZPD_Layer_SetActive(handle, ZPD_Layer_GetIDWithOrder(handle, 3));
    RefreshAll();
    const std::vector<unsigned char> shown = Pixels(canvas()->GetCompositeTexture());

    CDisplayTexture reference(kSize, kSize);
    reference.ClearFBO(0, 0, 0, 0, nullptr);
    canvas()->WaitRefreshed(&reference);
    EXPECT_TRUE(shown == Pixels(&reference));
    EXPECT_NE(shown, std::vector<unsigned char>(shown.size(), 0));
}
