// What layer changes put on the display without refreshing every layer: a layer added above the
// active one takes the old active layer into the below texture as it is; a layer shown, hidden
// or moved among the layers of its texture has that texture refreshed where it has cells and
// nowhere else. Each must leave exactly the textures a refresh of every layer leaves, and where
// it could not (layers off the cell grid, a zoomed view) every layer is refreshed as before.
// While a refresh runs, frames show the picture of the last idle frame.
#include "CanvasTestUtil.h"

#include <functional>
#include <string>

#include "zarvolib/brushsettings.h"

using namespace canvas_test;

namespace {

class LayerChangeDisplayTest : public CanvasTest {
protected:
    // Four layers, each with two strokes in its own colours, the third one active.
    void PaintFourLayers() {
        void* b = Brush();
        ZPD_SetBrushParam(handle, b, BRUSH_RADIUS_LOGARITHMIC, 2.3f);
        ASSERT_TRUE(PumpUntilIdle());
        for (int i = 0; i < 4; ++i) {
            if (i > 0) ZPD_Layer_Add(handle, i);
            ASSERT_TRUE(PumpUntilIdle());
            Stroke(b, 0x301000u * unsigned(i + 1) + 0x40, 10 + 20 * i, 20, 150 - 10 * i, 170);
            Stroke(b, 0x002040u * unsigned(i + 1) + 0x100000, 20, 40 + 30 * i, 170, 60 + 20 * i);
        }
        ZPD_Layer_SetActive(handle, ZPD_Layer_GetIDWithOrder(handle, 2));
        RefreshAll();
    }
    // The layer textures without the mark's place.
    std::vector<std::vector<unsigned char>> Textures() {
        std::vector<std::vector<unsigned char>> out;
        for (CDisplayTexture* t : {canvas()->GetBelowTexture(), canvas()->GetActiveTexture(),
                                   canvas()->GetAboveTexture(), canvas()->GetMaskTexture()})
            out.push_back(PixelsWithoutMark(t));
        return out;
    }
};

}  // namespace

TEST_F(LayerChangeDisplayTest, ChangesOfOneLayerLeaveTheTexturesOfARefreshOfEveryLayer) {
    struct Case {
        const char* what;
        std::function<void()> setUp;                  // after the four layers are painted
        std::function<void()> change;                 // the change shown without refreshing every layer
        std::function<CDisplayTexture*()> untouched;  // a texture the change leaves alone
    };
    auto id = [this](int order) { return ZPD_Layer_GetIDWithOrder(handle, order); };
    auto below = [this] { return canvas()->GetBelowTexture(); };
    auto above = [this] { return canvas()->GetAboveTexture(); };
    const Case cases[] = {
        {"a layer added above the active one", [] {}, [&] { ZPD_Layer_Add(handle, 3); }, above},
        {"a layer added above a faded, filtered active one",
         [&] {
             ZPD_Layer_SetAlpha(handle, id(2), 120, true);
             ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, id(2), "Grayscale"), 0);
             RefreshAll();
         },
         [&] { ZPD_Layer_Add(handle, 3); }, above},
        {"a layer added above a hidden active one", [&] { ZPD_Layer_SetVisible(handle, id(2), false); },
         [&] { ZPD_Layer_Add(handle, 3); }, above},
        {"a layer below hidden", [] {}, [&] { ZPD_Layer_SetVisible(handle, id(0), false); }, above},
        {"a layer below shown again",
         [&] {
             ZPD_Layer_SetVisible(handle, id(1), false);
             RefreshAll();
         },
         [&] { ZPD_Layer_SetVisible(handle, id(1), true); }, above},
        {"a layer above hidden", [] {}, [&] { ZPD_Layer_SetVisible(handle, id(3), false); }, below},
        {"a layer moved among those below", [] {}, [&] { ZPD_Layer_ChangeOrder(handle, id(0), 1); }, above},
        {"a layer moved among those below a faded one",
         [&] {
             ZPD_Layer_SetAlpha(handle, id(1), 90, true);
             RefreshAll();
         },
         [&] { ZPD_Layer_ChangeOrder(handle, id(1), 0); }, above},
        {"layers moved a whole cell apart",
         [&] {
             ZPD_Layer_SetOffset(handle, id(0), 64, -128);
             RefreshAll();
         },
         [&] { ZPD_Layer_SetVisible(handle, id(1), false); }, above},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        OpenAnother(i);
        PaintFourLayers();
        c.setUp();
        ASSERT_TRUE(PumpUntilIdle());
        MarkTexture(c.untouched());
        c.change();
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(TextureMarked(c.untouched())) << "a texture the change does not concern was refreshed";
        const auto shown = Textures();
        RefreshAll();
        const auto refreshed = Textures();
        for (size_t t = 0; t < shown.size(); ++t) EXPECT_TRUE(shown[t] == refreshed[t]) << "texture " << t;
    }
}

TEST_F(LayerChangeDisplayTest, WhereTheLayersAreNotOnOneCellGridEveryLayerIsRefreshed) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    auto id = [this](int order) { return ZPD_Layer_GetIDWithOrder(handle, order); };
    const Case cases[] = {
        {"a layer moved by a part of a cell",
         [&] {
             ZPD_Layer_SetOffset(handle, id(1), 13, 5);
             RefreshAll();
         }},
        {"a zoomed view",
         [&] {
             ZPD_MoivingToPos(handle, ZP_RECT{-32, -32, 320, 320});
             RefreshAll();
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        OpenAnother(i);
        PaintFourLayers();
        c.setUp();
        ASSERT_TRUE(PumpUntilIdle());
        MarkTexture(canvas()->GetAboveTexture());
        ZPD_Layer_SetVisible(handle, id(0), false);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_FALSE(TextureMarked(canvas()->GetAboveTexture()));
        const auto shown = Textures();
        RefreshAll();
        EXPECT_TRUE(shown == Textures());
    }
}

TEST_F(LayerChangeDisplayTest, FramesWhileARefreshRunsShowThePictureOfTheLastIdleFrame) {
    pelorin_test::OffscreenTarget screen{kSize, kSize};
    ASSERT_TRUE(screen.complete());
    PaintFourLayers();
    const qvpoint a{0, 0}, b{float(kSize), float(kSize)};
    auto show = [&] {
        glClearColor(0.2f, 0.9f, 0.4f, 0.6f);
        glClear(GL_COLOR_BUFFER_BIT);
        Frame();
        ZPD_CanvasDisplay2(handle, a, b, a, b);
        return screen.readAll();
    };
    ZPD_CanvasDisplayPrepare(handle);
    const std::vector<uint8_t> idle = show();
    ASSERT_TRUE(canvas()->DrewIdlePicture());
    ZPD_Layer_SetActive(handle, ZPD_Layer_GetIDWithOrder(handle, 0));  // refreshes every layer
    ASSERT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_REFRESHING);
    EXPECT_EQ(show(), idle);
    ASSERT_TRUE(PumpUntilIdle());
}
