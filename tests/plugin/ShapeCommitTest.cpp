// Committing shapes to a canvas of the real library with the shipped module registered: the
// shape's pixels land in the layer where they were drawn, the log gains the import and one
// shape event, one undo removes exactly the shape and one redo restores it (whether or not the
// tool has been run), and a shape the library would refuse leaves no trace.
#include <gtest/gtest.h>

#include <vector>

#include "PluginTestUtil.h"
#include "ShapeEvent.h"

using namespace plugin_test;

namespace {

constexpr int kBeginStroke = 10, kEndStroke = 11, kImport = 80, kLayerAdd = 30;

struct KindCase {
    const char* name;
    DrawGraphicShape shape;
    const char* parameters;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class CommitEveryKind : public ShapeCanvasTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CommitEveryKind, LandsInTheLayerAsOneImportAndOneShapeEvent) {
    const KindCase& c = GetParam();
    GRAPHIC_BUFFER_PLACE place{};
    const std::vector<unsigned char> drawn = Rasterised(c.shape, &place);
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, c.shape), DRAWGRAPHIC_COMMITTED);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, place), drawn));
    EXPECT_GT(InkedPixels(drawn), 0u);
    Close();

    // The import's three events, then the shape event right after them.
    const std::vector<LoggedEvent> log = ReadEventLog(path);
    ASSERT_EQ(EventsOfClass(log, PLUGIN_EVENT).size(), 1u);
    size_t at = 0;
    while (log[at].eventClass != PLUGIN_EVENT) ++at;
    ASSERT_GE(at, 3u);
    const LoggedEvent* tail = &log[at - 3];
    EXPECT_EQ(tail[0].eventClass, kBeginStroke);
    EXPECT_EQ(tail[1].eventClass, kImport);
    EXPECT_EQ(tail[2].eventClass, kEndStroke);
    const LoggedEvent& shapeEvent = tail[3];
    EXPECT_EQ(shapeEvent.index, tail[2].index + 1);
    EXPECT_EQ(shapeEvent.fileName, c.parameters);
    EXPECT_EQ(shapeEvent.fileNameFrom, "DrawGraphic");
    EXPECT_EQ(shapeEvent.para[0], float(layer));
    EXPECT_EQ(shapeEvent.para[2], float(c.shape.graphic.kind));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shapeEvent.para[3 + i], c.shape.geometry[i]) << "Para" << 4 + i;
    for (int i : {1, 7, 8}) EXPECT_EQ(shapeEvent.para[i], 0.0f) << "Para" << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    OptionDefaults, CommitEveryKind,
    ::testing::Values(KindCase{"Line", Shape(DefaultGraphic(GRAPHIC_LINE), 20.5f, 30.25f, 120, 90),
                               "0#255#0#255#255#0#0#255#1#2.000000#5.000000"},
                      KindCase{"Rectangle", Shape(DefaultGraphic(GRAPHIC_RECTANGLE), 40, 50.5f, 60, 30),
                               "0#255#0#255#255#0#0#255#1#2.000000"},
                      KindCase{"Ellipse", Shape(DefaultGraphic(GRAPHIC_ELLIPSE), 30.5f, 40, 90, 50),
                               "0#255#0#255#255#0#0#255#1#2.000000"},
                      KindCase{"RoundRectangle", Shape(DefaultGraphic(GRAPHIC_ROUND_RECTANGLE), 60, 70, 80, 40),
                               "0#255#0#255#255#0#0#255#1#2.000000#5.000000"},
                      KindCase{"RegularPolygon", Shape(DefaultGraphic(GRAPHIC_REGULAR_POLYGON), 100, 100, 150, 120),
                               "0#255#0#255#255#0#0#255#1#2.000000#5"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// The rectangle both shapes of the history tests lie in.
constexpr GRAPHIC_BUFFER_PLACE kArea{0, 0, 200, 160};

TEST_F(ShapeCanvasTest, OneUndoRemovesExactlyTheShapeAndOneRedoRestoresIt) {
    // The tool has never been run on this canvas: its undo and redo work all the same.
    const std::vector<unsigned char> empty = LayerPixels(handle, layer, kArea);
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, Shape(DefaultGraphic(GRAPHIC_RECTANGLE), 20, 20, 100, 60)),
              DRAWGRAPHIC_COMMITTED);
    const std::vector<unsigned char> first = LayerPixels(handle, layer, kArea);
    GRAPHIC_STRUCT translucent = DefaultGraphic(GRAPHIC_ELLIPSE);
    translucent.fillColor = GRAPHIC_COLOR{0, 0, 255, 140};
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, Shape(translucent, 60.5f, 40.25f, 110, 90)), DRAWGRAPHIC_COMMITTED);
    const std::vector<unsigned char> both = LayerPixels(handle, layer, kArea);
    ASSERT_FALSE(SamePixels(both, first));

    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), first));
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), both));
    // Nothing lies beyond the shape: the marker after its import is not a step of its own.
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), both));

    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), first));
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), empty));
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), first));
}

TEST_F(ShapeCanvasTest, UndoAndRedoOfTheShapeEventCarryOnToTheNeighbouringAction) {
    // A shape, then an ordinary action after its marker: each undo and each redo is one step.
    const std::vector<unsigned char> empty = LayerPixels(handle, layer, kArea);
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, Shape(DefaultGraphic(GRAPHIC_ELLIPSE), 20, 20, 100, 60)),
              DRAWGRAPHIC_COMMITTED);
    const std::vector<unsigned char> shape = LayerPixels(handle, layer, kArea);
    ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
    ASSERT_EQ(ZPD_Layer_GetCount(handle), 2);

    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), shape));
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), empty));
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);

    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), shape));
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), shape));
}

TEST_F(ShapeCanvasTest, AShapeTheLibraryWouldRefuseLeavesNoTrace) {
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, Shape(DefaultGraphic(GRAPHIC_RECTANGLE), 20, 20, 100, 60)),
              DRAWGRAPHIC_COMMITTED);
    const std::vector<unsigned char> first = LayerPixels(handle, layer, kArea);

    // The library takes pictures up to ZPD_IMPORT_MAX_SIDE wide, and the check before the
    // rasteriser agrees with it: a bar whose pixels are that wide commits, one pixel more is
    // refused before anything is drawn.
    std::vector<unsigned char> row(size_t(ZPD_IMPORT_MAX_SIDE + 1) * 4, 0);
    EXPECT_EQ(ZPD_LayerPaint_ImportImageData(handle, layer, row.data(), ZPD_IMPORT_MAX_SIDE + 1, 1, 0, 0), -1);
    GRAPHIC_STRUCT bar = DefaultGraphic(GRAPHIC_LINE);
    bar.fEdgeWidth = 0;
    bar.fLineWidth = 2;
    EXPECT_EQ(DrawGraphicCommitShape(handle, layer, Shape(bar, 0, 200, float(ZPD_IMPORT_MAX_SIDE), 200)),
              DRAWGRAPHIC_TOO_LARGE);
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, Shape(bar, 0, 200, float(ZPD_IMPORT_MAX_SIDE - 1), 200)),
              DRAWGRAPHIC_COMMITTED);

    // Pixels the library refuses (a text layer, no such layer) record no shape event, and
    // neither does a shape that cannot be drawn.
    const int text = ZPD_Layer_Add2(handle, 1, 1);
    ASSERT_GE(text, 0);
    EXPECT_EQ(DrawGraphicCommitShape(handle, text, Shape(DefaultGraphic(GRAPHIC_ELLIPSE), 20, 20, 50, 50)),
              DRAWGRAPHIC_NOT_IMPORTED);
    EXPECT_EQ(DrawGraphicCommitShape(handle, 4242, Shape(DefaultGraphic(GRAPHIC_ELLIPSE), 20, 20, 50, 50)),
              DRAWGRAPHIC_NOT_IMPORTED);
    GRAPHIC_STRUCT broken = DefaultGraphic(GRAPHIC_REGULAR_POLYGON);
    broken.nEdgeCount = 40;
    EXPECT_EQ(DrawGraphicCommitShape(handle, layer, Shape(broken, 50, 50, 60, 60)), DRAWGRAPHIC_INVALID_SHAPE);

    // The history is as it was: each undo takes back one action the user made.
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(InkedPixels(LayerPixels(handle, layer, 0, 196, 1024, 8)), 0u);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), first));
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(InkedPixels(LayerPixels(handle, layer, kArea)), 0u);
    Close();
    EXPECT_EQ(EventsOfClass(ReadEventLog(path), PLUGIN_EVENT).size(), 2u);
}

TEST_F(ShapeCanvasTest, ShapesAtNegativeCoordinatesKeepEveryPixel) {
    // Borders through the middle of pixels on the negative side: the half-covered pixels at
    // x -41 and y -31 are part of the shape. Filled only: the hairline of edge width 0 is drawn
    // in a transparent colour.
    GRAPHIC_STRUCT filled = DefaultGraphic(GRAPHIC_RECTANGLE);
    filled.fEdgeWidth = 0;
    filled.edgeColor = GRAPHIC_COLOR{0, 0, 0, 0};
    const DrawGraphicShape shape = Shape(filled, -40.5f, -30.5f, 20, 10);
    GRAPHIC_BUFFER_PLACE place{};
    const std::vector<unsigned char> drawn = Rasterised(shape, &place);
    EXPECT_EQ(place.x, -41);
    EXPECT_EQ(place.y, -31);
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, shape), DRAWGRAPHIC_COMMITTED);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, place), drawn));
    const std::vector<unsigned char> leftColumn = LayerPixels(handle, layer, -41, -26, 1, 1);
    EXPECT_GT(leftColumn[3], 0);
    EXPECT_LT(leftColumn[3], 255);
    const std::vector<unsigned char> lowRow = LayerPixels(handle, layer, -30, -31, 1, 1);
    EXPECT_GT(lowRow[3], 0);
}

}  // namespace
