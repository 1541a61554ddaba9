// What undo and redo put on the display: only the cells of the stroke undone or redone are read
// and drawn again, in place, with exactly the pixels a refresh of the whole layer gives them, in
// the layer's texture and its thumbnail, and the rest of the texture is left as it is; where
// drawing in place would not give those pixels (a zoomed view, a layer moved since it was last
// refreshed) the whole layer is refreshed as before.
#include "CanvasTestUtil.h"

#include <functional>
#include <string>

#include "zarvolib/brushsettings.h"

using namespace canvas_test;

namespace {

class UndoDisplayTest : public CanvasTest {
protected:
    // The mark in the active texture: a refresh of the whole layer clears it, one of some cells
    // leaves it.
    void Mark() { MarkTexture(canvas()->GetActiveTexture()); }
    bool Marked() { return TextureMarked(canvas()->GetActiveTexture()); }
    std::vector<unsigned char> Thumbnail() {
        std::vector<unsigned char> out(256 * 256 * 4);
        EXPECT_EQ(ZPD_Layer_GetThumbData(handle, ZPD_Layer_GetActive(handle), out.data()), 0);
        return out;
    }
    // The active texture without the mark's place, and the thumbnail.
    struct Shown {
        std::vector<unsigned char> texture, thumbnail;
    };
    Shown Now() { return {PixelsWithoutMark(canvas()->GetActiveTexture()), Thumbnail()}; }
    // What the layer shows after a refresh of every layer.
    Shown Refreshed() {
        RefreshAll();
        return Now();
    }
};

}  // namespace

TEST_F(UndoDisplayTest, UndoAndRedoDrawOnlyTheStrokesCellsWithTheWholeRefreshsPixels) {
    struct Case {
        const char* what;
        int alpha;           // of the active layer
        const char* filter;  // of the active layer, or none
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {"a plain layer", 255, nullptr, 0, 0},
        {"a faded layer", 140, nullptr, 0, 0},
        {"a filtered layer", 255, "Grayscale", 0, 0},
        {"a layer whose filter reads positions", 200, "PixellatePosition", 0, 0},
        {"a layer moved and refreshed", 255, nullptr, 21, -13},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        OpenAnother(i);
        void* b = Brush();
        ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.3f);
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x2050A0, 10, 200, 200, 190);  // the layer below
        ZPD_Layer_Add(handle, 1);
        ASSERT_TRUE(PumpUntilIdle());
        const int layer = ZPD_Layer_GetActive(handle);
        if (c.alpha != 255) ZPD_Layer_SetAlpha(handle, layer, c.alpha, true);
        if (c.filter != nullptr) {
            ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, layer, c.filter), 0);
        }
        if (c.offsetX != 0 || c.offsetY != 0) ZPD_Layer_SetOffset(handle, layer, c.offsetX, c.offsetY);
        Stroke(b, 0xC03010, 30, 30, 180, 120);
        Stroke(b, 0x10A040, 40, 140, 170, 20);  // crosses the first, and makes cells of its own
        RefreshAll();
        const Shown painted = Now();

        Mark();
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(Marked()) << "undo drew more than the stroke's cells";
        const Shown undone = Now();
        EXPECT_NE(undone.texture, painted.texture);
        const Shown undoneRefreshed = Refreshed();
        EXPECT_TRUE(undone.texture == undoneRefreshed.texture);
        EXPECT_TRUE(undone.thumbnail == undoneRefreshed.thumbnail);

        Mark();
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(Marked()) << "redo drew more than the stroke's cells";
        const Shown redone = Now();
        EXPECT_TRUE(redone.texture == painted.texture);
        EXPECT_TRUE(redone.thumbnail == painted.thumbnail);
    }
}

TEST_F(UndoDisplayTest, UndosInARowBeforeAFrameShowEveryCellTheyChanged) {
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.3f);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0xC03010, 30, 30, 180, 60);
    const Shown one = Refreshed();
    Stroke(b, 0x10A040, 40, 140, 170, 200);
    Stroke(b, 0x1040E0, 150, 20, 20, 220);
    RefreshAll();

    Mark();
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);  // before any frame
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(Marked());
    const Shown undone = Now();
    EXPECT_TRUE(undone.texture == one.texture);
    EXPECT_TRUE(undone.thumbnail == one.thumbnail);
}

TEST_F(UndoDisplayTest, WhereCellsInPlaceWouldNotGiveTheLayersPixelsTheWholeLayerIsRefreshed) {
    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"a zoomed view",
         [this] {
             ZPD_MoivingToPos(handle, ZP_RECT{-64, -64, 384, 384});
             ZPD_StartRefreshing(handle);
             ASSERT_TRUE(PumpUntilIdle());
         }},
        {"a layer moved since its refresh", [this] { ZPD_Layer_SetOffset(handle, ZPD_Layer_GetActive(handle), 7, 3); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        OpenAnother(i);
        void* b = Brush();
        ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.3f);
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0xC03010, 30, 30, 180, 120);
        Stroke(b, 0x10A040, 40, 140, 170, 20);
        ASSERT_TRUE(PumpUntilIdle());
        c.before();
        Mark();
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_FALSE(Marked());
        const Shown undone = Now();
        EXPECT_TRUE(undone.texture == Refreshed().texture);
    }
}
