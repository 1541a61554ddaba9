// Shared helpers for the canvas tests: a GL test with a canvas opened through the exports on a
// document in a private folder, the per-frame calls a host makes, pumping a refresh to its end,
// reading pixels of the canvas's textures, the event log and the layer rows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "WaitLimit.h"
#include "kestrum/store/Database.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace canvas_test {

// What the host callback received, and on which thread.
struct HostCalls {
    struct Call {
        int kind, value;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    void Clear() {
        std::lock_guard<std::mutex> lk(mutex);
        calls.clear();
    }
    std::vector<Call> Snapshot() {
        std::lock_guard<std::mutex> lk(mutex);
        return calls;
    }
    int Count(int kind, int value) {
        int n = 0;
        for (const Call& c : Snapshot()) n += c.kind == kind && c.value == value;
        return n;
    }
};

inline HostCalls& Calls() {
    static HostCalls calls;
    return calls;
}

inline int HostCallback(int kind, int value) {
    HostCalls& h = Calls();
    std::lock_guard<std::mutex> lk(h.mutex);
    h.calls.push_back({kind, value, std::this_thread::get_id()});
    return 0;
}

inline uint32_t Rgba(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class CanvasTest : public pelorin_test::GLTest {
public:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_THREAD__)
        // Mesa's own rasterizer threads are not instrumented; without them llvmpipe rasterizes
        // on the calling thread. A value set by whoever runs the tests is kept.
        setenv("LP_NUM_THREADS", "0", 0);
#endif
        GLTest::SetUpTestSuite();
    }

protected:
    static constexpr int kSize = 256;

    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        ASSERT_NE(ZPD_Init((std::string(PELORIN_RESOURCE_DIR) + "/brush.dat").c_str()), nullptr);
        Calls().Clear();
        path = dir.file("doc.qvdb");
        Open();
    }
    void TearDown() override {
        Close();
        ZPD_Exit();
    }

    void Open() {
        handle = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        ASSERT_NE(handle, nullptr);
        Frame();
    }
    void Close() {
        if (handle == nullptr) return;
        for (void* b : brushes) ZPD_DestroyBursh(handle, b);
        brushes.clear();
        ZPD_CloseDatabase(handle);
        handle = nullptr;
    }
    void Reopen() {
        Close();
        Open();
    }
    CPaintCanvas* canvas() const { return static_cast<CPaintCanvas*>(handle->canvas); }

    // The values a host hands in before it draws a frame: a view window of the display size.
    void Frame() {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, float(kSize), 0, float(kSize), -1, 1);
        for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(handle, kind, mvp);
        ZPD_Set_ViewWindowSize(handle, kSize, kSize);
    }

    // Frames until the canvas is idle; false when it never is (the tests' one limit).
    bool PumpUntilIdle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            ZPD_CanvasDisplayPrepare(handle);
            if (canvas()->GetRefreshStatus() == REFRESH_STATUS_IDLE) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A full refresh, pumped to its end.
    void RefreshAll() {
        ZPD_StartRefreshing(handle);
        ASSERT_TRUE(PumpUntilIdle());
    }

    void* Brush() {
        void* b = ZPD_CreateBrushFromPackage(handle, "brush_1.bru");
        EXPECT_NE(b, nullptr);
        if (b) brushes.push_back(b);
        return b;
    }

    // One stroke the way the host sends it: a line of points from (x0, y0) to (x1, y1).
    int Stroke(void* brush, unsigned colour, int x0, int y0, int x1, int y1, int points = 12) {
        ZPD_BeginOneStroke(handle);
        for (int i = 0; i < points; ++i) {
            const int x = x0 + (x1 - x0) * i / (points - 1);
            const int y = y0 + (y1 - y0) * i / (points - 1);
            ZPD_StrokeTo(handle, brush, colour, x, y, 0.5f, i == 0 ? 5.1f : 0.02f);
        }
        ZPD_StrokeTo(handle, brush, colour, x1, y1, 0.5f, -1.0f);
        return ZPD_EndOneStroke(handle);
    }

    // RGBA of a whole display texture, bottom row first.
    static std::vector<unsigned char> Pixels(CDisplayTexture* t) {
        std::vector<unsigned char> out(size_t(t->GetWidth()) * t->GetHeight() * 4);
        t->GetPixelData(out.data(), nullptr);
        return out;
    }
    // The canvas pixel (x, y) of a texture showing the view {0, 0, kSize, kSize}, 0xRRGGBBAA.
    static uint32_t PixelAt(CDisplayTexture* t, int x, int y) {
        unsigned char px[4];
        ZP_RECT r{x, t->GetHeight() - 1 - y, 1, 1};
        t->GetPixelData(px, &r);
        return Rgba(px);
    }
    // An unrelated 8 x 8 mark in cell (3, 0), y from the top, where no stroke of the display tests
    // reaches: drawing the texture's cells there again clears it, leaving them keeps it.
    static constexpr int kMarkX = 232, kMarkY = 8;
    static void MarkTexture(CDisplayTexture* t) {
        QV_RECT r = QVRectMake(kMarkX, kMarkY, 8, 8);
        t->ClearFBO(1, 2, 3, 4, &r);
    }
    static bool TextureMarked(CDisplayTexture* t) { return PixelAt(t, kMarkX + 2, kMarkY + 2) == 0x01020304u; }
    // The texture's pixels with the mark's place cleared.
    static std::vector<unsigned char> PixelsWithoutMark(CDisplayTexture* t) {
        std::vector<unsigned char> px = Pixels(t);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int ch = 0; ch < 4; ++ch) px[((size_t(kSize - 1 - kMarkY - y)) * kSize + kMarkX + x) * 4 + ch] = 0;
        return px;
    }
    // A new document for each case of a test.
    void OpenAnother(size_t index) {
        Close();
        path = dir.file("case" + std::to_string(index) + ".qvdb");
        Open();
    }

    // What the layers show once refreshed: the composite.
    std::vector<unsigned char> Shown() {
        RefreshAll();
        return Pixels(canvas()->GetCompositeTexture());
    }

    // The log, in index order.
    std::vector<myeventinfo> Events() {
        CDatabase* db = canvas()->GetDatabase();
        db->WaitFinfishSaving();
        std::vector<myeventinfo> out;
        const int newest = db->GetMaxEventIndex();
        for (int index = 0; index < newest; ++index) {
            myeventinfo ev;
            if (db->GetNextEventInfo(&ev, index, false) == index + 1) out.push_back(ev);
        }
        return out;
    }
    std::vector<int> Classes() {
        std::vector<int> out;
        for (const myeventinfo& ev : Events()) out.push_back(ev.EventClass);
        return out;
    }
    // The layer rows not flagged deleted, ascending id.
    std::vector<qv_layer_info> Rows() {
        std::vector<qv_layer_info> rows;
        canvas()->GetDatabase()->GetLayerInfo(-1, rows);
        return rows;
    }

    pelorin_test::TempDir dir;
    std::string path;
    CanvasHandle handle = nullptr;
    std::vector<void*> brushes;
};

inline bool SameRows(const std::vector<qv_layer_info>& a, const std::vector<qv_layer_info>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const qv_layer_info &x = a[i], &y = b[i];
        if (x.layerID != y.layerID || x.layerType != y.layerType || x.dOrder != y.dOrder || x.bVisible != y.bVisible ||
            x.nOffsetX != y.nOffsetX || x.nOffsetY != y.nOffsetY || x.nAlpha != y.nAlpha || x.bActive != y.bActive)
            return false;
    }
    return true;
}

}  // namespace canvas_test
