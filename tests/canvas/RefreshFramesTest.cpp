// What frames show while a refresh runs: the drawing as it was when the refresh began, over the
// background as it is now. A refresh does not change the drawing, so every frame of it must show
// what the first idle frame after it shows, whether the frame takes the idle picture of the last
// idle frame, or the background and the composite; strokes painted since the last refresh and a
// background changed during the refresh included.
#include "CanvasTestUtil.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "ImageFiles.h"
#include "zarvolib/brushsettings.h"

using namespace canvas_test;

namespace {

// Channel values two ways of blending the same pictures may round apart.
constexpr int kRounding = 2;

struct Corners {
    qvpoint p0, p1, p2, p3;
};
// The whole display one to one on a view of its size.
const Corners kOneToOne = {{0, 0}, {256, 256}, {0, 0}, {256, 256}};
// The same placed half a pixel across: too far off whole pixels for the idle picture.
const Corners kOffWholePixels = {{0, 0}, {256, 256}, {0.5f, 0}, {256.5f, 256}};

class RefreshFramesTest : public CanvasTest {
protected:
    // A frame as the host draws it, over a screen cleared to a colour of its own; prepare false
    // leaves a running refresh where it is.
    std::vector<uint8_t> Show(const Corners& c, bool prepare) {
        glClearColor(0.2f, 0.9f, 0.4f, 0.6f);
        glClear(GL_COLOR_BUFFER_BIT);
        Frame();
        if (prepare) ZPD_CanvasDisplayPrepare(handle);
        ZPD_CanvasDisplay2(handle, c.p0, c.p1, c.p2, c.p3);
        return screen.readAll();
    }
    // A w x h picture of one straight-alpha colour, as a PNG in the test's folder.
    std::string Picture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 40 * 30; ++i) rgba.insert(rgba.end(), {r, g, b, a});
        const std::string file = dir.file(name);
        EXPECT_TRUE(pelorin_test::WritePng(file, rgba, 40, 30));
        return file;
    }
    // A new document for case index, with one stroke refreshed; the brush that painted it.
    void* OpenWithARefreshedStroke(size_t index) {
        OpenAnother(index);
        void* brush = Brush();
        ZPD_SetBrushParam(handle, brush, BRUSH_RADIUS_LOGARITHMIC, 2.3f);
        Stroke(brush, 0x2040c0u, 20, 30, 220, 60);
        RefreshAll();
        return brush;
    }
    // Pixels whose channels differ by more than rounding.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return int(a.size() / 4) + 1;
        int n = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (size_t ch = 0; ch < 4; ++ch)
                if (std::abs(int(a[i + ch]) - int(b[i + ch])) > kRounding) {
                    ++n;
                    break;
                }
        return n;
    }

    pelorin_test::OffscreenTarget screen{kSize, kSize};
};

}  // namespace

TEST_F(RefreshFramesTest, FramesWhileARefreshRunsShowTheDrawingOverTheBackgroundAsItIsNow) {
    struct Case {
        const char* what;
        Corners corners;
        std::function<void()> before;  // on the idle canvas, after its first strokes
        std::function<void()> during;  // once the refresh runs
    };
    const std::string half = Picture("half.png", 0x80, 0x80, 0x80, 0x80);
    const std::string blue = Picture("blue.png", 0x20, 0x40, 0xc0, 0xff);
    const std::string gone = dir.file("gone.png");
    const Case cases[] = {
        {"a background with transparent pixels", kOneToOne,
         [&] { ZPD_SetBackground(handle, half.c_str(), false, true); }, [] {}},
        {"frames off whole pixels", kOffWholePixels, [] {}, [] {}},
        {"a picture set as background during the refresh", kOneToOne, [] {},
         [&] { ZPD_SetBackground(handle, blue.c_str(), false, true); }},
        {"the background ratio changed during the refresh", kOneToOne,
         [&] { ZPD_SetBackground(handle, blue.c_str(), false, false); },
         [&] { ZPD_SetBackgroundRatio(handle, 3.0f, true); }},
        {"a picture, then one that cannot be read, set during the refresh", kOneToOne, [] {},
         [&] {
             ZPD_SetBackground(handle, blue.c_str(), false, true);
             ZPD_SetBackground(handle, gone.c_str(), false, true);
         }},
    };
    ASSERT_TRUE(screen.complete());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        void* brush = OpenWithARefreshedStroke(i);
        c.before();
        // idle frames with strokes painted since the last refresh, as a painter leaves them
        Show(c.corners, true);
        Stroke(brush, 0xc04020u, 30, 200, 230, 150);
        Stroke(brush, 0x40c020u, 128, 20, 128, 240);
        for (int frame = 0; frame < 3; ++frame) Show(c.corners, true);

        ZPD_StartRefreshing(handle);
        ASSERT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_REFRESHING);
        c.during();
        const std::vector<uint8_t> refreshing = Show(c.corners, false);
        ASSERT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_REFRESHING);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_EQ(Differing(refreshing, Show(c.corners, true)), 0);
    }
}
