// The moving display texture: its refresh thread fills the target from a cell cache, pauses for
// the GL thread every 256 cells, reports completion once, stops cleanly when cancelled, and the
// picture follows the view while it moves.
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/MovingDisplayTexture.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include "DisplayFixture.h"
#include "TempDir.h"
#include "WaitLimit.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <memory>

using pelorin_test::DisplayTest;
using pelorin_test::TempDir;

namespace {

std::atomic<int> g_pauses{0};
std::atomic<int> g_completions{0};
int CountingCallback(int kind, int value) {
    if (kind == 0 && value == 2) ++g_pauses;
    if (kind == 0 && value == 100) ++g_completions;
    return 0;
}

constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0x0000FFFF;

class MovingDisplayTextureTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        g_pauses = 0;
        g_completions = 0;
        db = std::make_unique<CDatabase>(dir.file("moving.pel").c_str(), 8000);
        ASSERT_TRUE(db->IsOpen());
    }
    void TearDown() override {
        db.reset();
        DisplayTest::TearDown();
    }
    void SaveCell(int x, int y, uint32_t rgba) {
        std::vector<unsigned char> cell = Solid(64, 64, rgba);
        db->SaveCellInfo(cell.data(), x, y, 1, kLayer);
    }
    CCellBufferCache* Cache() {
        db->WaitFinfishSaving();
        return new CCellBufferCache(db.get(), kLayer, 1, 256, 0, 0);
    }
    static uint32_t Pixel(CDisplayTexture* target, int x, int y) {
        unsigned char px[4] = {};
        ZP_RECT r = {x, y, 1, 1};
        target->GetPixelData(px, &r);
        return uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
    }
    // The refresh prints a line per cell; keep the test output readable.
    struct Quiet {
        Quiet() {
            if (!getenv("PELORIN_VERBOSE")) testing::internal::CaptureStdout();
        }
        ~Quiet() {
            if (!getenv("PELORIN_VERBOSE")) testing::internal::GetCapturedStdout();
        }
    };

    static constexpr int kLayer = 1;
    TempDir dir;
    std::unique_ptr<CDatabase> db;
};

TEST(MovingDisplayCells, RectToCellRect) {
    const struct {
        ZP_RECT in, out;
    } cases[] = {
        {{0, 0, 128, 128}, {0, 0, 4, 4}},
        {{-100, -100, 10, 10}, {-2, -2, 2, 2}},
        {{64, 130, 0, 63}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        ZP_RECT out = {};
        CMovingDisplayTexture::ConvertRectToCellRect(c.in, out);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
        EXPECT_EQ(out.width, c.out.width);
        EXPECT_EQ(out.height, c.out.height);
    }
}

TEST_F(MovingDisplayTextureTest, RefreshFillsTheTargetAndReportsCompletionOnce) {
    SaveCell(0, 0, kRed);
    SaveCell(1, 0, kBlue);
    SaveCell(40, 40, kRed);  // far outside the view: skipped
    Quiet quiet;
    CMovingDisplayTexture moving(Cache(), 128, 128, ZP_RECT{0, 0, 128, 128}, CountingCallback);
    moving.WaitForRefreshed();
    EXPECT_TRUE(moving.CanDraw());
    EXPECT_EQ(g_completions.load(), 1);
    EXPECT_EQ(g_pauses.load(), 0);

    CDisplayTexture* target = moving.GetDisplayTexture();
    // Canvas y grows down, GL rows up: cell row 0 fills the top half of the target.
    EXPECT_EQ(Pixel(target, 10, 100), kRed);
    EXPECT_EQ(Pixel(target, 100, 100), kBlue);
    EXPECT_EQ(Pixel(target, 10, 10), 0u);

    // Onto the host's view, centred in (0, 0, 200, 150): at (36, 11) from the top.
    moving.Display(0, 0, kViewW, kViewH);
    EXPECT_EQ(view->pixel(40, kViewH - 11 - 5), kRed);
    EXPECT_EQ(view->pixel(36 + 100, kViewH - 11 - 5), kBlue);
    EXPECT_EQ(view->pixel(20, 70), 0u);
    EXPECT_EQ(g_completions.load(), 1);
}

TEST_F(MovingDisplayTextureTest, PausesEvery256CellsUntilTheGLThreadTakesThemOver) {
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) SaveCell(x, y, (x + y) % 2 ? kRed : kBlue);
    Quiet quiet;
    CMovingDisplayTexture moving(Cache(), 256, 192, ZP_RECT{0, 0, 1280, 960}, CountingCallback);
    // Nothing drains the queue yet: the thread stops at 256 entries (the start marker and 255
    // cells) and asks the GL thread to take them over.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
    while (g_pauses.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_pauses.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_completions.load(), 0);  // still waiting
    EXPECT_FALSE(moving.CanDraw());
    moving.WaitForRefreshed();
    EXPECT_EQ(g_pauses.load(), 1);  // the 45 cells left do not fill the queue again
    EXPECT_EQ(g_completions.load(), 1);
    EXPECT_EQ(moving.GetStatus(), CMovingDisplayTexture::STATUS_IDLE);
    // Cell (0, 0) is blue, (1, 0) red; each cell is 12.8 target pixels.
    EXPECT_EQ(Pixel(moving.GetDisplayTexture(), 6, 185), kBlue);
    EXPECT_EQ(Pixel(moving.GetDisplayTexture(), 19, 185), kRed);
}

TEST_F(MovingDisplayTextureTest, CancelledRefreshCommitsTheCurrentView) {
    for (int x = 0; x < 8; ++x) SaveCell(x, 0, kRed);
    Quiet quiet;
    CMovingDisplayTexture moving(Cache(), 128, 128, ZP_RECT{0, 0, 512, 512}, CountingCallback);
    moving.WaitForRefreshed();
    const ZP_RECT moved = {64, 0, 512, 512};
    moving.MoivingToPos(moved);
    EXPECT_EQ(moving.GetStatus(), CMovingDisplayTexture::STATUS_MOVING);
    EXPECT_EQ(moving.GetPos().x, 64);
    moving.StartRefreshing();
    moving.CancelRefreshing();  // before, during or after its cells: the thread is gone either way
    EXPECT_TRUE(moving.CanDraw());
    const ZP_RECT pos = moving.GetPos();
    EXPECT_EQ(pos.x, 64);
    EXPECT_EQ(pos.width, 512);
    EXPECT_LE(g_completions.load(), 2);
}

TEST_F(MovingDisplayTextureTest, MovingShowsThePictureScaledToTheNewView) {
    SaveCell(0, 0, kRed);
    Quiet quiet;
    CMovingDisplayTexture moving(Cache(), 128, 128, ZP_RECT{0, 0, 128, 128}, CountingCallback);
    moving.WaitForRefreshed();
    // Zooming out to twice the area: the old picture shrinks to 64 x 64 around the old centre.
    moving.MoivingToPos(ZP_RECT{0, 0, 256, 256});
    EXPECT_FALSE(moving.CanDraw());
    moving.Display(0, 0, 128, 128);
    // The 128 x 128 target lands at (0, 0, 64, 64) from the top of the 150-pixel view; its red
    // cell is the top-left quarter of that: view x 0..31, GL rows 118..149.
    EXPECT_EQ(view->pixel(10, 140), kRed);
    EXPECT_EQ(view->pixel(40, 140), 0u);
    EXPECT_EQ(view->pixel(10, 110), 0u);
}

}  // namespace
