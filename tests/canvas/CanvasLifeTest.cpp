// Opening and closing a canvas through the exports, as far as the document goes.
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "../store/StoreTestUtil.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "TempDir.h"

using pelorin_test::TempDir;
using store_test::Cell;
using store_test::Event;

namespace {

// A host callback double that records what the library calls.
std::vector<std::pair<int, int>> g_calls;
int RecordingCallback(int kind, int value) {
    g_calls.push_back({kind, value});
    return 123;  // ignored by the library
}

CPaintCanvas* Canvas(CanvasHandle h) { return static_cast<CPaintCanvas*>(h->canvas); }

// A canvas draws with GL: each test has a context current.
class CanvasLife : public pelorin_test::GLTest {};

}  // namespace

TEST_F(CanvasLife, OpenAStoredDocumentAndCloseIt) {
    TempDir dir;
    const std::string path = dir.file("doc.pel");
    {
        CDatabase db(path.c_str(), 8000);
        auto c = Cell(1);
        db.SaveCellInfo(c.data(), 0, 0, 6, 1);
        for (int i = 1; i <= 4; ++i) {
            myeventinfo ev = Event(i, 5, 6);
            db.SaveEventInfo(&ev);
        }
        qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
        db.UpdateOrCreateLayer(&row);
    }
    CanvasHandle h = ZPD_OpenDatabaseAndTable2(path.c_str(), RecordingCallback, -1024, -1024, 2048, 2048, 1500, 900);
    ASSERT_NE(h, nullptr);
    CPaintCanvas* canvas = Canvas(h);
    EXPECT_EQ(CQVContextInfo::GetCQVContextInfo()->GetCurrentContext(), canvas);
    int w = 0, hgt = 0;
    EXPECT_EQ(ZPD_GetCanvasSize(h, &w, &hgt), 0);
    EXPECT_EQ(w, 1500);
    EXPECT_EQ(hgt, 900);
    EXPECT_EQ(canvas->GetStrokeID(), 7);  // above every stored stroke
    EXPECT_EQ(canvas->GetEventIndex(), 4);
    EXPECT_EQ(canvas->GetMaxEventIndex(), 4);
    EXPECT_EQ(canvas->GetRefreshStatus(), REFRESH_STATUS_IDLE);
    EXPECT_EQ(canvas->GetPaintingStatus(), PAINTING_STATUS_PAINTING);
    EXPECT_TRUE(canvas->IsRecording());
    EXPECT_EQ(canvas->GetView().x, -1024);
    EXPECT_EQ(canvas->GetCommittedView().width, 2048);
    EXPECT_EQ(canvas->GetStoreError(), STORE_OK);

    // Layers report through the forwarding function, which drops the layer id.
    g_calls.clear();
    EXPECT_EQ(CPaintCanvas::MyNotifyRefreshCB(7, 0, 100, canvas), 0);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{0, 100}}));

    // Rows queued through the canvas's document are in the file once it is closed.
    for (int i = 0; i < 300; ++i) {
        auto c = Cell(2);
        canvas->GetDatabase()->SaveCellInfo(c.data(), i, 1, 7, 1);
    }
    ZPD_CloseDatabase(h);
    EXPECT_NE(CQVContextInfo::GetCQVContextInfo()->GetCurrentContext(), canvas);
    CDatabase db(path.c_str(), 8000);
    STROKE_POSXY_MAP cells;
    db.GetMaxStrokesInfo(7, cells, 1);
    EXPECT_EQ(cells.size(), 301u);
}

TEST_F(CanvasLife, DefaultDisplaySizeAndANewDocument) {
    TempDir dir;
    CanvasHandle h = ZPD_OpenDatabaseAndTable(dir.file("new.pel").c_str(), nullptr, -512, -512, 1024, 1024);
    ASSERT_NE(h, nullptr);
    int w = 0, hgt = 0;
    ZPD_GetCanvasSize(h, &w, &hgt);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(hgt, 1024);
    EXPECT_EQ(Canvas(h)->GetStrokeID(), 1);
    CPaintCanvas::MyNotifyRefreshCB(1, 1, 0, Canvas(h));  // no host callback: nothing happens
    ZPD_CloseDatabase(h);
}

TEST_F(CanvasLife, TwoCanvasesShareTheRegistryByOpeningOrder) {
    TempDir dir;
    CanvasHandle a = ZPD_OpenDatabaseAndTable(dir.file("a.pel").c_str(), nullptr, 0, 0, 64, 64);
    CanvasHandle b = ZPD_OpenDatabaseAndTable(dir.file("b.pel").c_str(), nullptr, 0, 0, 64, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CQVContextInfo::GetCQVContextInfo()->GetCurrentContext(), Canvas(b));
    ZPD_CloseDatabase(b);
    EXPECT_EQ(CQVContextInfo::GetCQVContextInfo()->GetCurrentContext(), Canvas(a));
    ZPD_CloseDatabase(a);

    // A handle holding no canvas only frees the block.
    ZPD_CloseDatabase(new CANVAS_HANDLE_BLOCK{nullptr});
}
