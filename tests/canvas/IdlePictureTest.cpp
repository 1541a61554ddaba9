// What the canvas keeps ready-made for frames: the idle picture (background, layer textures and
// mask composed once, then box by box) must put on the screen exactly what drawing the
// background and each texture in turn puts there, and the composite kept box by box must equal
// one composed whole.
#include "CanvasTestUtil.h"

#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/SelectionLayer.h"
#include "zarvolib/brushsettings.h"

using namespace canvas_test;

namespace {

// The four corners a host hands to ZPD_CanvasDisplay2.
struct Corners {
    qvpoint p0, p1, p2, p3;
};

class IdlePictureTest : public CanvasTest {
protected:
    // The screen, cleared to a colour of its own first (the background covers it).
    std::vector<uint8_t> Show(const Corners& c) {
        Clear();
        Frame();
        ZPD_CanvasDisplayPrepare(handle);
        ZPD_CanvasDisplay2(handle, c.p0, c.p1, c.p2, c.p3);
        return screen.readAll();
    }
    // What drawing the background and every texture one by one shows (the canvas idle).
    std::vector<uint8_t> DrawnOneByOne(const Corners& c) {
        Clear();
        Frame();
        CPaintCanvas* cv = canvas();
        cv->GetBackground()->Display2(c.p0, c.p1, c.p2, c.p3);
        const float W = float(kSize), H = float(kSize);
        const float x = float(int(c.p2.x)), y = float(int(c.p2.y)), w = float(int(c.p3.x - c.p2.x)),
                    h = float(int(c.p3.y - c.p2.y));
        // The active layer at its previewed place (the view is the display's size here).
        int ox = 0, oy = 0;
        if (cv->GetRealActiveLayer()->GetPreviewMovingOffset(ox, oy) != 0) ox = oy = 0;
        cv->GetBelowTexture()->Draw(x, y, w, h, c.p0.x / W, c.p1.x / W, c.p0.y / H, c.p1.y / H, nullptr);
        cv->GetActiveTexture()->Draw(x + float(ox), y + float(oy), w, h, c.p0.x / W, c.p1.x / W, c.p0.y / H, c.p1.y / H,
                                     nullptr);
        cv->GetAboveTexture()->Draw(x, y, w, h, c.p0.x / W, c.p1.x / W, c.p0.y / H, c.p1.y / H, nullptr);
        CSelectionLayer* mask = cv->GetSelectionLayer();
        if (mask != nullptr && mask->bEffect()) {
            cv->GetMaskTexture()->SetImageFilter(mask->GetRidgeFilter(), 1.0f);
            cv->GetMaskTexture()->Draw(x, y, w, h, c.p0.x / W, c.p1.x / W, c.p0.y / H, c.p1.y / H, nullptr);
            cv->GetMaskTexture()->SetImageFilter(nullptr, 1.0f);
        }
        return screen.readAll();
    }
    void Clear() {
        glClearColor(0.2f, 0.9f, 0.4f, 0.6f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A few idle frames in a row, each compared with drawing one by one; true when the idle
    // picture was drawn in the last of them.
    bool FramesMatch(const Corners& c, const char* what) {
        for (int frame = 0; frame < 3; ++frame) {
            const std::vector<uint8_t> shown = Show(c);
            const bool picture = canvas()->DrewIdlePicture();
            EXPECT_EQ(shown, DrawnOneByOne(c)) << what << ", frame " << frame << (picture ? " (picture)" : "");
            if (frame == 2) return picture;
        }
        return false;
    }
    // The composite of the layer textures composed whole, in a target of its own.
    std::vector<unsigned char> CompositeComposedWhole() {
        CPaintCanvas* cv = canvas();
        CDisplayTexture whole(kSize, kSize);
        whole.ClearFBO(0, 0, 0, 0, nullptr);
        for (CDisplayTexture* t : {cv->GetBelowTexture(), cv->GetActiveTexture(), cv->GetAboveTexture()})
            whole.UpdateTextureToFBOInRect(t, 0, 0, kSize, kSize, 1.0f, 1.0f, true, nullptr);
        CSelectionLayer* mask = cv->GetSelectionLayer();
        if (mask != nullptr && mask->bEffect()) {
            cv->GetMaskTexture()->SetImageFilter(mask->GetRidgeFilter(), 1.0f);
            whole.UpdateTextureToFBOInRect(cv->GetMaskTexture(), 0, 0, kSize, kSize, 1.0f, 1.0f, true, nullptr);
            cv->GetMaskTexture()->SetImageFilter(nullptr, 1.0f);
        }
        return Pixels(&whole);
    }

    pelorin_test::OffscreenTarget screen{kSize, kSize};
};

// The whole 256 x 256 display one to one on a view of its size.
const Corners kOneToOne = {{0, 0}, {256, 256}, {0, 0}, {256, 256}};

}  // namespace

TEST_F(IdlePictureTest, IdleFramesShowWhatDrawingEveryTextureShowsAsTheCanvasChanges) {
    ASSERT_TRUE(screen.complete());
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.5f);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(FramesMatch(kOneToOne, "an empty layer"));

    // Three layers, the middle one active and half transparent, strokes crossing each other.
    Stroke(b, 0x0000FF, 20, 40, 230, 60);
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x00FF00, 40, 20, 60, 230);
    ZPD_Layer_Add(handle, 2);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0xFF0000, 20, 230, 230, 20);
    ZPD_Layer_SetActive(handle, 2);
    ZPD_Layer_SetAlpha(handle, 2, 128, true);
    RefreshAll();
    EXPECT_TRUE(FramesMatch(kOneToOne, "three layers"));

    // Strokes painted between idle frames reach the picture box by box.
    for (int i = 0; i < 3; ++i) {
        Stroke(b, 0x808000, 30 + 60 * i, 100, 50 + 60 * i, 180, 4);
        EXPECT_TRUE(FramesMatch(kOneToOne, "after a stroke"));
    }
    ZPD_UndoStroke(handle);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(FramesMatch(kOneToOne, "after an undo"));

    // An opaque tiled picture behind the layers.
    std::vector<unsigned char> tile(16 * 16 * 4);
    for (size_t i = 0; i < tile.size(); i += 4) {
        tile[i] = uint8_t(i * 7);
        tile[i + 1] = 90;
        tile[i + 2] = uint8_t(255 - i);
        tile[i + 3] = 255;
    }
    ASSERT_EQ(canvas()->GetBackground()->SetBackground(tile.data(), 16, 16, true, 1.5f), 0);
    EXPECT_TRUE(FramesMatch(kOneToOne, "a tiled picture"));

    // A selection mask in effect, drawn through its ridge filter.
    ZPD_EnableSeletionLayerOperation(handle, true);
    Stroke(b, 0xFFFFFF, 60, 60, 200, 200);
    ZPD_EnableSeletionLayerOperation(handle, false);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(canvas()->GetSelectionLayer(), nullptr);
    EXPECT_TRUE(FramesMatch(kOneToOne, "a selection mask"));
}

TEST_F(IdlePictureTest, FramesTheIdlePictureCannotServeAreDrawnTextureByTexture) {
    ASSERT_TRUE(screen.complete());
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.5f);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 40, 230, 60);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(FramesMatch(kOneToOne, "one to one"));

    // Scaled, or between whole pixels: the textures' own samples blend at the screen.
    const Corners scaled = {{32, 32}, {224, 224}, {0, 0}, {float(kSize), float(kSize)}};
    EXPECT_FALSE(FramesMatch(scaled, "scaled"));
    const Corners offPixel = {{0.5f, 0}, {255.5f, float(kSize)}, {0, 0}, {255, float(kSize)}};
    EXPECT_FALSE(FramesMatch(offPixel, "half a pixel off"));
    // A layer previewed at another place.
    ZPD_Layer_PreviewMovingOffset(handle, ZPD_Layer_GetActive(handle), 13, -7);
    EXPECT_FALSE(FramesMatch(kOneToOne, "a moving preview"));
    ZPD_Layer_CancelPreviewTransform(handle, ZPD_Layer_GetActive(handle));
    ZPD_Layer_PreviewMovingOffset(handle, ZPD_Layer_GetActive(handle), 0, 0);
    // A picture with transparent pixels: the screen underneath shows through.
    std::vector<unsigned char> glass(8 * 8 * 4, 100);
    ASSERT_EQ(canvas()->GetBackground()->SetBackground(glass.data(), 8, 8, false, 4.0f), 0);
    EXPECT_FALSE(FramesMatch(kOneToOne, "a translucent picture"));
}

TEST_F(IdlePictureTest, TheCompositeKeptBoxByBoxEqualsTheLayerTexturesComposedWhole) {
    void* b = Brush();
    ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.0f);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(Pixels(canvas()->GetCompositeTexture()), CompositeComposedWhole());
    Stroke(b, 0x0000FF, 20, 20, 120, 60);
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x00FF00, 200, 200, 120, 40);
    RefreshAll();
    EXPECT_EQ(Pixels(canvas()->GetCompositeTexture()), CompositeComposedWhole()) << "after a full refresh";
    // Steps whose refresh changes a part of the layer textures.
    Stroke(b, 0xFF00FF, 30, 200, 90, 230);
    ZPD_UndoStroke(handle);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(Pixels(canvas()->GetCompositeTexture()), CompositeComposedWhole()) << "after an undo";
    ZPD_RedoStroke(handle);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(Pixels(canvas()->GetCompositeTexture()), CompositeComposedWhole()) << "after a redo";
    ZPD_Layer_SetActive(handle, ZPD_Layer_GetIDWithOrder(handle, 0));
    ASSERT_TRUE(PumpUntilIdle());
    // Strokes on an idle canvas reach the composite at the next refresh.
    ZPD_EnableSeletionLayerOperation(handle, true);
    Stroke(b, 0xFFFFFF, 60, 60, 200, 200);
    ZPD_EnableSeletionLayerOperation(handle, false);
    RefreshAll();
    EXPECT_EQ(Pixels(canvas()->GetCompositeTexture()), CompositeComposedWhole()) << "with a selection mask";
}
