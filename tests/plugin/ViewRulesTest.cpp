// The rules the shape tool's views decide by, without a window: where the host's panels are for a
// press and for the cursor (edges included and excluded), how a typed size reads whatever the
// user's locale, which shape view a shape event's kind picks, and which layers take a shape.
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

#include "DrawGraphicContentBaseView.h"
#include "DrawGraphicOptionFields.h"
#include "DrawGraphicTrackingAreas.h"
#include "ShapeEvent.h"

namespace {

const QRectF kFrame(0, 0, 1000, 800);
// The host's areas as it publishes them: the whole view first, then a panel.
const std::vector<QRectF> kAreas = {kFrame, QRectF(700, 200, 200, 300)};

struct AreaCase {
    const char* name;
    QPointF p;
    bool overPanel;          // a press there is the host's
    Qt::CursorShape cursor;  // the cursor there
};

TEST(TrackingAreaRules, PressesAndCursorTellThePanelsFromTheCanvasByTheirEdges) {
    const AreaCase cases[] = {
        {"FreeCanvas", {100, 100}, false, Qt::CrossCursor},
        {"InsideThePanel", {750, 300}, true, Qt::ArrowCursor},
        // a press takes the upper edge and leaves the lower one; the cursor the other way round
        {"LowerLeftCorner", {700, 200}, false, Qt::ArrowCursor},
        {"UpperEdge", {750, 500}, true, Qt::CrossCursor},
        {"RightEdge", {900, 300}, false, Qt::CrossCursor},
        {"LeftEdge", {700, 300}, true, Qt::ArrowCursor},
        {"OutsideTheView", {-5, 10}, false, Qt::ArrowCursor},
    };
    for (const AreaCase& c : cases) {
        EXPECT_EQ(DrawGraphicInUnresponsiveArea(kAreas, kFrame, c.p), c.overPanel) << c.name;
        EXPECT_EQ(DrawGraphicCursorAt(kAreas, kFrame, c.p), c.cursor) << c.name;
    }
    // the area over the whole view is the canvas, never a panel
    EXPECT_FALSE(DrawGraphicInUnresponsiveArea({kFrame}, kFrame, {500, 400}));
    EXPECT_EQ(DrawGraphicCursorAt({kFrame}, kFrame, {500, 400}), Qt::CrossCursor);
}

struct NumberCase {
    const char* text;
    double value;
};

TEST(OptionFieldRules, ATypedNumberIsTheNumberTheTextStartsWithInTheCLocale) {
    // a user's locale with a decimal comma changes nothing
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const double inf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {"7", 7},      {"7.25", 7.25}, {" 2.5 Pixels", 2.5}, {"+3", 3},      {".5", 0.5},
        {"1,5", 1},    {"-4", -4},     {"abc", 0},           {"", 0},        {"nan", 0},
        {"NaN", 0},    {"inf", inf},   {"-Infinity", -inf},  {"1e400", inf}, {"1e-400", 0},
        {"12abc", 12},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(DrawGraphicFieldNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(DrawGraphicFieldInteger("20"), 20);
    EXPECT_EQ(DrawGraphicFieldInteger("7.9"), 7);
    EXPECT_EQ(DrawGraphicFieldInteger("abc"), 0);
    EXPECT_EQ(DrawGraphicFieldInteger("inf"), 0);
    EXPECT_EQ(DrawGraphicFieldInteger("99999999999"), INT_MAX);
    EXPECT_EQ(DrawGraphicFieldInteger("-99999999999"), INT_MIN);

    EXPECT_EQ(DrawGraphicClampFieldValue(250, 0, 100), 100);
    EXPECT_EQ(DrawGraphicClampFieldValue(inf, 0, 100), 100);
    EXPECT_EQ(DrawGraphicClampFieldValue(std::nan(""), 0, 100), 0);
    EXPECT_EQ(DrawGraphicClampFieldValue(std::nan(""), 3, 12), 3);
}

TEST(ShapeEventKind, OnlyAFiniteKindFromZeroToFourPicksAShapeView) {
    struct KindCase {
        float para3;
        int kind;  // -1: no shape view
    };
    const float inf = std::numeric_limits<float>::infinity();
    const KindCase cases[] = {{0, 0},   {1, 1},    {2, 2},    {3, 3},     {4, 4},     {4.5f, 4},  {5, -1},
                              {-1, -1}, {NAN, -1}, {inf, -1}, {-inf, -1}, {1e9f, -1}, {-1e9f, -1}};
    for (const KindCase& c : cases) {
        myeventinfo event;
        event.Para3 = c.para3;
        int kind = -1;
        const bool picked = DrawGraphicEventKind(event, &kind);
        EXPECT_EQ(picked, c.kind >= 0) << c.para3;
        if (picked) {
            EXPECT_EQ(kind, c.kind) << c.para3;
        }
    }
}

TEST(ShapeViewLayers, PaintAndImageLayersTakeShapesAndTheAlertSaysWhatIsWrongOtherwise) {
    EXPECT_EQ(DrawGraphicContentBaseView::LayerRefusal(0), nullptr);
    EXPECT_EQ(DrawGraphicContentBaseView::LayerRefusal(2), nullptr);
    EXPECT_STREQ(DrawGraphicContentBaseView::LayerRefusal(1), "The current layer is Text Layer");
    EXPECT_STREQ(DrawGraphicContentBaseView::LayerRefusal(-1), "There is no active layer");
    EXPECT_STREQ(DrawGraphicContentBaseView::LayerRefusal(3), "The current layer is not a painting layer");
}

}  // namespace
