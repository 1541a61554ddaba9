// The refresh protocol: a layer's thread renders the stored cells of its view into a queue, the
// GL thread takes them into the target and the thumbnail, the producer pauses every 256 items,
// cancelling stops it promptly, and the callbacks come with their kinds on their threads.
#include "LayerTestUtil.h"

#include <chrono>

using namespace layer_test;

namespace {

// A paint layer that shows how full its queue is and counts the cells it draws.
class ProbeLayer : public CPaintLayer {
public:
    using CPaintLayer::CPaintLayer;
    size_t QueueSize() {
        std::lock_guard<std::mutex> lk(m_layerMutex);
        return m_queue.size();
    }
    int UpdateCell(CDisplayTexture* texture, int cx, int cy, unsigned char* cell, bool over) override {
        ++drawn;
        return CPaintLayer::UpdateCell(texture, cx, cy, cell, over);
    }
    int drawn = 0;
};

class PaintLayerRefresh : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        target = std::make_unique<CDisplayTexture>(256, 256);
        target->ClearFBO(0, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        target.reset();
        LayerTest::TearDown();
    }

    std::unique_ptr<ProbeLayer> MakeLayer(int layerID, ZP_RECT view, int offsetX = 0, int offsetY = 0) {
        qv_layer_info row = Row(layerID, PAINT_LAYER, offsetX, offsetY);
        auto layer = std::make_unique<ProbeLayer>(&row, view, db.get(), &CallbackRecorder::Callback, &recorder, -1);
        layer->SetViewPos(view);
        return layer;
    }

    // Cells (0, 0) to (24, 23) of one layer: 600 cells.
    void StoreManyCells(int layerID) {
        std::vector<unsigned char> cell = SolidCell(0x20202020);
        for (int cy = 0; cy < 24; ++cy)
            for (int cx = 0; cx < 25; ++cx) db->SaveCellInfo(cell.data(), cx, cy, 1, layerID);
        db->WaitFinfishSaving();
    }
    static constexpr ZP_RECT kManyView{0, 0, 25 * 64, 24 * 64};

    std::unique_ptr<CDisplayTexture> target;
};

constexpr ZP_RECT PaintLayerRefresh::kManyView;

TEST_F(PaintLayerRefresh, VisibleCellsReachTargetAndThumbnailThroughTheView) {
    StoreCell(1, 1, 0, 0, SolidCell(0xFF0000FF));
    StoreCell(1, 1, 3, 3, SolidCell(0x00FF00FF));
    StoreCell(1, 1, 12, 0, SolidCell(0x0000FFFF));  // outside every view below
    // Cell (1, 0): pixel (i, j) is (4i, 4j, 0, 255), to see rows and columns land in place.
    std::vector<unsigned char> pattern(CELL_BYTES);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            pattern[(j * 64 + i) * 4] = static_cast<unsigned char>(4 * i);
            pattern[(j * 64 + i) * 4 + 1] = static_cast<unsigned char>(4 * j);
            pattern[(j * 64 + i) * 4 + 3] = 255;
        }
    StoreCell(1, 1, 1, 0, pattern);

    struct Case {
        int offsetX;
        ZP_RECT view;
        int redX, redY, emptyX, emptyY;
    } cases[] = {
        {0, {0, 0, 256, 256}, 32, 32, 100, 100},
        {0, {0, 0, 512, 512}, 16, 16, 40, 40},  // half scale
        {64, {0, 0, 256, 256}, 96, 32, 32, 32},
        {0, {-64, 0, 256, 256}, 96, 32, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offsetX << " view x " << c.view.x << " w " << c.view.width);
        target->ClearFBO(0, 0, 0, 0, nullptr);
        auto layer = MakeLayer(1, c.view, c.offsetX);
        EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_NEED_REFRESH);
        layer->StartRefresh(true);
        EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_REFRESHING);
        layer->WaitForRefreshed(target.get());
        EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_IDLE);
        EXPECT_EQ(layer->drawn, 3);
        EXPECT_EQ(TargetPixel(target.get(), c.redX, c.redY), 0xFF0000FFu);
        EXPECT_EQ(TargetPixel(target.get(), c.emptyX, c.emptyY), 0u);
        if (c.offsetX == 0 && c.view.x == 0 && c.view.width == 256) {
            for (auto p : {std::make_pair(0, 0), {63, 0}, {0, 63}, {10, 50}, {50, 10}})
                EXPECT_EQ(TargetPixel(target.get(), 64 + p.first, p.second),
                          uint32_t(4 * p.first) << 24 | uint32_t(4 * p.second) << 16 | 0xFF)
                    << p.first << "," << p.second;
        }
        const ZP_RECT shown = layer->GetViewPos();
        EXPECT_EQ(shown.x, c.view.x);
        EXPECT_EQ(shown.width, c.view.width);

        // The thumbnail is the target at 256 x 256, bottom row first.
        std::vector<unsigned char> thumb(256 * 256 * 4);
        layer->GetThumbBuffer(thumb.data());
        const unsigned char* px = &thumb[((255 - c.redY) * 256 + c.redX) * 4];
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[3], 255);
    }

    // Callbacks: the thread's end on the thread, the hand-over on the GL thread.
    const auto calls = recorder.Snapshot();
    int ends = 0, handovers = 0;
    for (const auto& call : calls) {
        EXPECT_EQ(call.layerID, 1);
        if (call.kind == 0) {
            EXPECT_EQ(call.value, 100);
            EXPECT_NE(call.thread, std::this_thread::get_id());
            ++ends;
        } else {
            EXPECT_EQ(call.kind, 2);
            EXPECT_EQ(call.value, 2);
            EXPECT_EQ(call.thread, std::this_thread::get_id());
            ++handovers;
        }
    }
    EXPECT_EQ(ends, 4);
    EXPECT_EQ(handovers, 4);
}

TEST_F(PaintLayerRefresh, ViewWithoutCellsClearsTheThumbnailAndCompletesAtOnce) {
    StoreCell(2, 1, 0, 0, SolidCell(0xFF0000FF));
    auto layer = MakeLayer(2, ZP_RECT{0, 0, 256, 256});
    layer->StartRefresh(true);
    layer->WaitForRefreshed(target.get());
    std::vector<unsigned char> thumb(256 * 256 * 4);
    layer->GetThumbBuffer(thumb.data());
    ASSERT_EQ(thumb[(255 * 256) * 4 + 3], 255);  // top-left pixel painted

    layer->SetViewPos(ZP_RECT{4096, 4096, 256, 256});
    layer->StartRefresh(true);
    // Nothing to read: the refresh is ready at once, without a thread.
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), LAYER_STATUS_JUST_FINISHED);
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_IDLE);
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), -1);  // idle
    EXPECT_EQ(layer->drawn, 1);
    layer->GetThumbBuffer(thumb.data());
    EXPECT_EQ(thumb[(255 * 256) * 4 + 3], 0);
}

TEST_F(PaintLayerRefresh, ProducerPausesEvery256ItemsUntilDrained) {
    StoreManyCells(3);
    auto layer = MakeLayer(3, kManyView);
    layer->StartRefresh(true);

    // Start marker and 255 cells, then a pause until the GL thread drains the queue.
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(WaitFor([&] { return recorder.Count(0, 2) == pause; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(layer->QueueSize(), 256u);
        EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), LAYER_STATUS_REFRESHING);
        EXPECT_EQ(layer->drawn, 256 * pause - 1);
    }
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(0, 100) == 1; }));
    EXPECT_EQ(layer->QueueSize(), 600u - 511u + 1u);  // the rest and the end marker
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), LAYER_STATUS_JUST_FINISHED);
    EXPECT_EQ(layer->drawn, 600);
    EXPECT_EQ(recorder.Count(0, 2), 2);
    for (const auto& call : recorder.Snapshot())
        EXPECT_EQ(call.thread == std::this_thread::get_id(), call.kind == 2) << call.kind << "," << call.value;
}

TEST_F(PaintLayerRefresh, TheThreadSaysWhenItHasHandedCellsOver) {
    StoreManyCells(5);
    auto layer = MakeLayer(5, kManyView);
    EXPECT_TRUE(layer->WaitForHandOver(0));  // never started: nothing to wait for
    layer->StartRefresh(true);
    // Each wait ends at a pause (a full queue) or at the end marker; each drain takes it over.
    int drains = 0, r = 0;
    do {
        ASSERT_TRUE(layer->WaitForHandOver(60000));
        r = layer->UpdateInfoToTexture(target.get(), true);
        ++drains;
    } while (r == LAYER_STATUS_REFRESHING && drains < 10);
    EXPECT_EQ(r, LAYER_STATUS_JUST_FINISHED);
    EXPECT_EQ(drains, 3);  // 1 marker + 255 cells, 256 cells, 89 cells + the end marker
    EXPECT_EQ(layer->drawn, 600);
}

TEST_F(PaintLayerRefresh, CancellingStopsTheThreadPromptly) {
    StoreManyCells(4);
    auto layer = MakeLayer(4, kManyView);

    // Waiting cancel: returns idle with an empty queue.
    layer->StartRefresh(true);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(0, 2) == 1; }));
    const auto before = std::chrono::steady_clock::now();
    layer->CancelRefreshing();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_IDLE);
    EXPECT_EQ(layer->QueueSize(), 0u);
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), -1);

    // A posted cancel alone: the thread leaves the layer needing a refresh.
    layer->StartRefresh(true);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(0, 2) == 2; }));
    layer->PostCancelRefreshing();
    ASSERT_TRUE(WaitFor([&] { return layer->GetStatus() == LAYER_STATUS_NEED_REFRESH; }));
    EXPECT_EQ(layer->QueueSize(), 0u);
    EXPECT_EQ(recorder.Count(0, 100), 0);

    // A new refresh after the cancel runs to its end.
    layer->drawn = 0;
    layer->StartRefresh(true);
    layer->WaitForRefreshed(target.get());
    EXPECT_EQ(layer->drawn, 600);

    // A stroke begun during a refresh stops the thread before the brush touches a cell, and a
    // layer destroyed during a refresh waits for its thread.
    const int pausesBefore = recorder.Count(0, 2);
    layer->StartRefresh(true);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(0, 2) > pausesBefore; }));
    layer->BeginOneStroke(2);
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_NEED_REFRESH);
    layer->EndOneStroke();
    layer->StartRefresh(true);
    layer.reset();
}

}  // namespace
