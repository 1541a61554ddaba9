// Replaying a document with shapes on a playback canvas of the real library, the shipped
// module registered on it as the replay view registers its plug-ins: every kind of shape comes
// back with exactly its pixels and its shape event, damaged shape events replay as nothing, and
// a document continued from the replay undoes a shape in one step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "PluginTestUtil.h"
#include "ShapeEvent.h"

using namespace plugin_test;

namespace {

constexpr GRAPHIC_BUFFER_PLACE kArea{-64, -64, 320, 320};

class ShapeReplayTest : public ShapeCanvasTest {
protected:
    void TearDown() override {
        ClosePlayback();
        ShapeCanvasTest::TearDown();
    }

    // Records the shapes, one commit each, and keeps what the layer held after each one.
    void Record(const std::vector<DrawGraphicShape>& shapes) {
        after.push_back(LayerPixels(handle, layer, kArea));
        for (const DrawGraphicShape& s : shapes) {
            ASSERT_EQ(DrawGraphicCommitShape(handle, layer, s), DRAWGRAPHIC_COMMITTED);
            after.push_back(LayerPixels(handle, layer, kArea));
        }
    }

    // Replays the closed document live to its end on a new playback canvas with the module
    // registered and run.
    void ReplayAll() {
        Close();
        scratch = dir.file("scratch.qvdb");
        pb = ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), path.c_str(), nullptr, ZP_RECT{0, 0, kSize, kSize});
        ASSERT_NE(pb, nullptr);
        ZPD_RegisterPlugin(pb, module, nullptr);
        ZPD_RunPlugin(pb, kDrawGraphicName);
        const int newest = ZPD_PB_GetMaxEventIndex(pb);
        for (int step = 0; step <= newest; ++step) {
            Frame(pb);
            if (ZPD_PB_PlayBackNextEvent(pb, true) < 0) break;
        }
        Settle(pb);
    }
    void ClosePlayback() {
        if (pb == nullptr) return;
        ZPD_StopPlugin(pb, kDrawGraphicName);
        ZPD_UnregisterPlugin(pb, kDrawGraphicName);
        ZPD_PB_Close_Database(pb);
        pb = nullptr;
    }

    std::vector<std::vector<unsigned char>> after;
    std::string scratch;
    CanvasHandle pb = nullptr;
};

// Five kinds with anti-aliased edges, overlapping, translucent and opaque, on both sides of the
// origin.
std::vector<DrawGraphicShape> EveryKind() {
    GRAPHIC_STRUCT line = DefaultGraphic(GRAPHIC_LINE);
    line.fLineWidth = 7.5f;
    GRAPHIC_STRUCT rect = DefaultGraphic(GRAPHIC_RECTANGLE);
    rect.bFill = false;
    rect.fEdgeWidth = 3.5f;
    GRAPHIC_STRUCT ellipse = DefaultGraphic(GRAPHIC_ELLIPSE);
    ellipse.fillColor = GRAPHIC_COLOR{0, 0, 255, 120};
    GRAPHIC_STRUCT round = DefaultGraphic(GRAPHIC_ROUND_RECTANGLE);
    round.fCornerRadius = 12.0f;
    round.edgeColor = GRAPHIC_COLOR{20, 20, 20, 200};
    GRAPHIC_STRUCT polygon = DefaultGraphic(GRAPHIC_REGULAR_POLYGON);
    polygon.nEdgeCount = 7;
    return {Shape(line, -30.5f, -20.25f, 140.5f, 110), Shape(rect, 10.25f, 15.5f, 120.5f, 70.75f),
            Shape(ellipse, 40.5f, -25.5f, 110.25f, 95.5f), Shape(round, -50.5f, 60.5f, 150, 80.25f),
            Shape(polygon, 150.5f, 150.5f, 200.25f, 180)};
}

TEST_F(ShapeReplayTest, EveryKindOfShapeComesBackWithExactlyItsPixelsAndItsShapeEvent) {
    Record(EveryKind());
    ReplayAll();
    EXPECT_TRUE(SamePixels(LayerPixels(pb, layer, kArea), after.back()));
    ClosePlayback();

    // The replay's document holds what the recorded one holds, event for event: each shape as
    // its import and its marker, the markers as they were.
    const std::vector<LoggedEvent> recorded = ReadEventLog(path), replayed = ReadEventLog(scratch);
    const std::vector<LoggedEvent> markers = EventsOfClass(recorded, PLUGIN_EVENT);
    const std::vector<LoggedEvent> again = EventsOfClass(replayed, PLUGIN_EVENT);
    ASSERT_EQ(markers.size(), 5u);
    ASSERT_EQ(again.size(), markers.size());
    for (size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(again[i].fileName, markers[i].fileName) << i;
        EXPECT_EQ(again[i].fileNameFrom, "DrawGraphic");
        for (int p = 0; p < 9; ++p) EXPECT_EQ(again[i].para[p], markers[i].para[p]) << i << " Para" << p + 1;
    }
    // (The playback canvas logs the first layer twice: its own and the replayed one.)
    auto classes = [](const std::vector<LoggedEvent>& log) {
        std::vector<int> out;
        for (const LoggedEvent& ev : log)
            if (!out.empty() || ev.eventClass != 30) out.push_back(ev.eventClass);
        return out;
    };
    EXPECT_EQ(classes(replayed), classes(recorded));
}

TEST_F(ShapeReplayTest, ADocumentContinuedFromTheReplayUndoesAShapeInOneStep) {
    Record(EveryKind());
    ReplayAll();
    int x = 0, y = 0, w = 0, h = 0;
    char brush[512] = {};
    float settings[5] = {};
    ASSERT_EQ(ZPD_PB_EnterEdit(pb, "", &x, &y, &w, &h, brush, settings), pb);
    ClosePlayback();

    Open(scratch);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), after[5]));
    // Entering edit switches the selection operation off, which makes the canvas's selection
    // mask and logs it; undoing that changes no pixel. Past it, each undo takes one shape away
    // whole: a shape drawn twice by the replay would leave itself, fainter, after one undo.
    for (int step = 0; step < 2 && SamePixels(LayerPixels(handle, layer, kArea), after[5]); ++step)
        EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), after[4]));
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), after[3]));
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_TRUE(SamePixels(LayerPixels(handle, layer, kArea), after[4]));
}

struct Damage {
    const char* name;
    std::function<void(myeventinfo&)> spoil;
};

TEST_F(ShapeReplayTest, DamagedShapeEventsReplayAsNothing) {
    const std::vector<DrawGraphicShape> shapes = EveryKind();
    Record({shapes[2]});
    // Shape events as a damaged or hostile document may hold them, between two good shapes.
    const std::vector<Damage> damages = {
        {"NineFields", [](myeventinfo& e) { e.FileName = "0#255#0#255#255#0#0#255#1"; }},
        {"NotANumber", [](myeventinfo& e) { e.FileName = "0#255#0#255#255#0#0#255#1#wide"; }},
        {"InfiniteEdge", [](myeventinfo& e) { e.FileName = "0#255#0#255#255#0#0#255#1#inf"; }},
        {"OneEdge",
         [](myeventinfo& e) {
             e.Para3 = GRAPHIC_REGULAR_POLYGON;
             e.FileName = "0#255#0#255#255#0#0#255#1#2.000000#1";
         }},
        {"ThirteenEdges",
         [](myeventinfo& e) {
             e.Para3 = GRAPHIC_REGULAR_POLYGON;
             e.FileName = "0#255#0#255#255#0#0#255#1#2.000000#13";
         }},
        {"InfiniteGeometry", [](myeventinfo& e) { e.Para6 = INFINITY; }},
        {"TooWideToImport", [](myeventinfo& e) { e.Para6 = 1e6f; }},
        {"KindBeyondTheFive", [](myeventinfo& e) { e.Para3 = 9; }},
    };
    for (const Damage& d : damages) {
        myeventinfo ev = DrawGraphicMakeEvent(layer, shapes[1]);
        d.spoil(ev);
        ZPD_RecordEvent(handle, &ev);
    }
    ASSERT_EQ(DrawGraphicCommitShape(handle, layer, shapes[4]), DRAWGRAPHIC_COMMITTED);
    const std::vector<unsigned char> recorded = LayerPixels(handle, layer, kArea);

    ReplayAll();
    EXPECT_TRUE(SamePixels(LayerPixels(pb, layer, kArea), recorded));
    ClosePlayback();
    EXPECT_EQ(EventsOfClass(ReadEventLog(path), PLUGIN_EVENT).size(), 2u + damages.size());
    const std::vector<LoggedEvent> again = EventsOfClass(ReadEventLog(scratch), PLUGIN_EVENT);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].para[2], float(GRAPHIC_ELLIPSE));
    EXPECT_EQ(again[1].para[2], float(GRAPHIC_REGULAR_POLYGON));
}

}  // namespace
