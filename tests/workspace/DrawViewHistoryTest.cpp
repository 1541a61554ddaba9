// The canvas view's history, paste, import, background and brush commands over a real
// document: where a pasted or imported image lands and in which place of the layer stack, images
// the library cannot take, the brush parameter memory as the canvas view fills it, undo and the
// layer panel's background row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BrushConfig.h"
#include "DrawView.h"
#include "PlatformHelpers.h"
#include "WorkspaceTestSupport.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using workspace_test::NotificationRecorder;
using workspace_test::WorkspaceTest;

namespace {

// The canvas view with its brush and pressure in reach.
class OpenDrawView : public DrawView {
public:
    void* brush() const { return m_pBrush; }
    const std::string& brushEntry() const { return m_strBrushEntry; }
    float pressure() const { return m_fPressure; }
};

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

class DrawViewHistoryTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        openView();
    }
    void TearDown() override {
        closeView();
        WorkspaceTest::TearDown();
    }

    void openView() {
        view = new OpenDrawView();
        ASSERT_TRUE(view->init()) << view->lastError();
        scene->addChild(view);
        canvas = view->getCanvas();
    }
    void closeView() {
        if (view != nullptr) {
            view->removeFromParentAndCleanup(true);
            view->release();
            view = nullptr;
        }
    }

    Rect bounds(int layer) {
        Rect r{0, 0, 0, 0};
        ZPD_GetBoundRect(canvas, layer, &r.x, &r.y, &r.w, &r.h);
        return r;
    }
    // The top layer's id.
    int topLayer() { return ZPD_Layer_GetIDWithOrder(canvas, ZPD_Layer_GetCount(canvas) - 1); }
    // Three paint layers with ids that are not their order positions, the middle one active.
    int middleOfThreeLayers() {
        const int extra = ZPD_Layer_Add2(canvas, 1, 0);
        ZPD_Layer_Add2(canvas, 2, 0);
        ZPD_Layer_Add2(canvas, 3, 0);
        ZPD_Layer_Delete(canvas, extra, false);
        EXPECT_EQ(ZPD_Layer_GetCount(canvas), 3);
        const int middle = ZPD_Layer_GetIDWithOrder(canvas, 1);
        EXPECT_NE(middle, 1) << "the ids should differ from the order positions";
        ZPD_Layer_SetActive(canvas, middle);
        return middle;
    }
    void stroke(unsigned colour, int x0, int y0, int x1, int y1) {
        void* brush = ZPD_CreateBrushFromPackage(canvas, "brush_1.bru");
        ASSERT_NE(brush, nullptr);
        ASSERT_EQ(ZPD_BeginOneStroke(canvas), 0);
        for (int i = 0; i <= 20; ++i) {
            ZPD_StrokeTo(canvas, brush, colour, x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * i / 20, 1.0f,
                         i == 20 ? -1.0f : 0.01f);
        }
        ZPD_EndOneStroke(canvas);
        ZPD_DestroyBursh(canvas, brush);
    }
    // The rectangle of the layer's covered pixels in canvas units (the bound rectangle is whole
    // cells); the layer buffer's first row is the rectangle's largest y.
    Rect painted(int layer) {
        const Rect r = bounds(layer);
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = layerPixels(layer, &w, &h);
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                if (pixels[(static_cast<size_t>(row) * w + col) * 4 + 3] == 0) continue;
                const int y = h - 1 - row;
                x0 = std::min(x0, col);
                x1 = std::max(x1, col);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) return Rect{0, 0, 0, 0};
        return Rect{r.x + x0, r.y + y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    std::vector<unsigned char> layerPixels(int layer, int* w, int* h) {
        const Rect r = bounds(layer);
        std::vector<unsigned char> pixels(static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 4);
        *w = r.w;
        *h = r.h;
        EXPECT_EQ(ZPD_Layer_CopyToImageBuf(canvas, layer, pixels.data(), w, h), 0);
        return pixels;
    }

    OpenDrawView* view = nullptr;
    CanvasHandle canvas = nullptr;
};

}  // namespace

TEST_F(DrawViewHistoryTest, APasteOf100By50LandsAtMinus50Minus25DirectlyAboveTheActiveLayer) {
    int x = 0, y = 0, w = 0, h = 0;
    ZPD_GetPos(canvas, &x, &y, &w, &h);
    ASSERT_EQ((Rect{x, y, w, h}), (Rect{-1024, -1024, 2048, 2048}));
    const int middle = middleOfThreeLayers();
    NotificationRecorder posts({"notificationTableViewAddLayer"});

    // opaque red over the top half, opaque blue below
    const std::string image =
        imageFile("paste.png", 100, 50, [](int, int row) { return row < 25 ? 0xFF0000FFu : 0x0000FFFFu; });
    ASSERT_EQ(view->onPaste(image.c_str()), 0);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas), 4);
    const int pasted = ZPD_Layer_GetIDWithOrder(canvas, ZPD_Layer_GetOrder(canvas, middle) + 1);
    EXPECT_EQ(ZPD_Layer_GetOrder(canvas, pasted), 2);
    EXPECT_EQ(ZPD_Layer_GetType(canvas, pasted), 0) << "a paint layer";
    EXPECT_EQ(painted(pasted), (Rect{-50, -25, 100, 50}));
    EXPECT_EQ(posts.count("notificationTableViewAddLayer"), 1);
    // the picture's top row (red) at the smallest canvas y, its bottom row (blue) at the largest
    const Rect cells = bounds(pasted);
    int pw = 0, ph = 0;
    const std::vector<unsigned char> pixels = layerPixels(pasted, &pw, &ph);
    auto at = [&](int x, int y) {
        return &pixels[(static_cast<size_t>(ph - 1 - (y - cells.y)) * pw + (x - cells.x)) * 4];
    };
    EXPECT_EQ(at(0, -25)[0], 255);
    EXPECT_EQ(at(0, -25)[2], 0);
    EXPECT_EQ(at(0, 24)[0], 0);
    EXPECT_EQ(at(0, 24)[2], 255);

    // what cannot be read adds nothing
    std::ofstream(files.file("broken.png")) << "not a picture";
    EXPECT_EQ(view->onPaste(files.file("broken.png").c_str()), -1);
    EXPECT_EQ(view->onPaste(files.file("missing.png").c_str()), -1);
    EXPECT_EQ(ZPD_Layer_GetCount(canvas), 4);
    EXPECT_EQ(posts.count("notificationTableViewAddLayer"), 1);
}

TEST_F(DrawViewHistoryTest, AnImportGoesDirectlyAboveTheActiveLayerAtTheViewCentreOrUnderTheDrop) {
    const int middle = middleOfThreeLayers();
    const std::string image = solidImage("import.png", 40, 20, 0x00FF00FF);

    view->importImage(image.c_str(), false, false);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas), 4);
    const int centred = ZPD_Layer_GetIDWithOrder(canvas, ZPD_Layer_GetOrder(canvas, middle) + 1);
    EXPECT_EQ(ZPD_Layer_GetType(canvas, centred), 2) << "an image layer";
    EXPECT_EQ(painted(centred), (Rect{-20, -10, 40, 20}));

    // dropped at the window point whose canvas point is (100, 100): centred on it
    ZPD_Layer_SetActive(canvas, middle);
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(1, kWindowWidth / 2 + 100, kWindowHeight / 2 + 100);  // y down from the top
    CCSet* set = CCSet::create();
    set->addObject(touch);
    touch->release();
    view->dragInMousePosition(set);
    view->importImage(image.c_str(), false, true);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas), 5);
    const int dropped = ZPD_Layer_GetIDWithOrder(canvas, ZPD_Layer_GetOrder(canvas, middle) + 1);
    EXPECT_EQ(painted(dropped), (Rect{80, 90, 40, 20}));
}

TEST_F(DrawViewHistoryTest, ImagesTheLibraryCannotTakeAddNoLayer) {
    NotificationRecorder posts({"notificationTableViewAddLayer"});
    // one pixel wider than the library imports (its sides multiply as sizes, not as int)
    const std::string wide = solidImage("wide.png", ZPD_IMPORT_MAX_SIDE + 1, 1, 0xFF0000FF);
    std::ofstream(files.file("broken.png")) << "not a picture";
    for (const std::string& path : {wide, files.file("broken.png"), files.file("missing.png")}) {
        std::string why;
        EXPECT_FALSE(view->importImage(path.c_str(), false, false, &why)) << path;
        EXPECT_FALSE(why.empty()) << path;
        EXPECT_EQ(view->onPaste(path.c_str()), -1) << path;
    }
    EXPECT_EQ(ZPD_Layer_GetCount(canvas), 1);
    EXPECT_EQ(posts.count("notificationTableViewAddLayer"), 0);
}

TEST_F(DrawViewHistoryTest, ABrushIsRememberedWithItsPackageValuesOnceAndThePressureSliderSetsNoBrushSetting) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    ASSERT_FALSE(config->doesHaveRecord("pen_2"));
    view->setBrushProperty(kBrushSettingPressure, 0.3f);
    view->setBrush("pen_2");
    void* pen = view->brush();
    float radius = 0, opacity = 0, pressure = 0, hardness = 0;
    config->readBrushParam("pen_2", &radius, &opacity, &pressure, &hardness);
    EXPECT_FLOAT_EQ(radius, ZPD_GetBrushParam(canvas, pen, kBrushSettingRadius));
    EXPECT_FLOAT_EQ(opacity, ZPD_GetBrushParam(canvas, pen, kBrushSettingOpacity));
    EXPECT_FLOAT_EQ(hardness, ZPD_GetBrushParam(canvas, pen, kBrushSettingHardness));
    EXPECT_FLOAT_EQ(pressure, 0.3f);

    // the bars change the record; choosing the brush again keeps what they stored
    config->modifyBrushParam("pen_2", kBrushSettingRadius, 17);
    view->setBrush("brush_3");
    view->setBrush("pen_2");
    config->readBrushParam("pen_2", &radius, &opacity, &pressure, &hardness);
    EXPECT_FLOAT_EQ(radius, 17);

    // the pressure slider: the canvas view's pressure, no setting of the brush
    std::vector<float> settings;
    for (int s = 0; s < 8; ++s) settings.push_back(ZPD_GetBrushParam(canvas, view->brush(), s));
    view->setBrushProperty(kBrushSettingPressure, 0.9f);
    EXPECT_FLOAT_EQ(view->pressure(), 0.9f);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(ZPD_GetBrushParam(canvas, view->brush(), s), settings[s]) << s;
    view->setBrushProperty(kBrushSettingRadius, 9);
    EXPECT_FLOAT_EQ(ZPD_GetBrushParam(canvas, view->brush(), kBrushSettingRadius), 9);

    // a name of 60 bytes, or one the package does not hold: the brush stays (for a name the package
    // lacks, made again from the same entry with the same settings), nothing recorded
    const std::string tooLong(60, 'p');
    const std::string entry = view->brushEntry();
    settings.clear();
    for (int s = 0; s < 8; ++s) settings.push_back(ZPD_GetBrushParam(canvas, view->brush(), s));
    for (const std::string& name : {tooLong, std::string("no_such_brush"), std::string()}) {
        view->setBrush(name.c_str());
        ASSERT_NE(view->brush(), nullptr) << name;
        EXPECT_EQ(view->brushEntry(), entry) << name;
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(ZPD_GetBrushParam(canvas, view->brush(), s), settings[s]) << name << " " << s;
        EXPECT_FALSE(config->doesHaveRecord(name.c_str())) << name;
    }
}

TEST_F(DrawViewHistoryTest, UndoTellsTheLayerPanelOfABackgroundItPutsBackAndNotOfAStroke) {
    const std::string picture = solidImage("paper.png", 64, 64, 0xEEDDCCFF);
    NotificationRecorder posts({"notificationSetBackgroundCell"});
    view->setBackgroundImage(picture.c_str(), false, false);
    EXPECT_EQ(view->getBackgroundName(), picture);
    EXPECT_EQ(posts.count("notificationSetBackgroundCell"), 1);

    stroke(0x0000FF, -100, 0, 100, 0);
    posts.posts.clear();
    view->onUndo();  // the stroke
    EXPECT_EQ(posts.count("notificationSetBackgroundCell"), 0);
    view->onUndo();  // the background
    EXPECT_EQ(posts.count("notificationSetBackgroundCell"), 1);
    EXPECT_EQ(view->getBackgroundName(), "null");
    view->onRedo();
    EXPECT_EQ(posts.count("notificationSetBackgroundCell"), 2);
    EXPECT_EQ(view->getBackgroundName(), picture);
}
