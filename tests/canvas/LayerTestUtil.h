// Shared helpers for the layer tests: a GL test with a canvas of its own in the GL registry and
// a document in a private folder, layer rows, cell patterns, a small brush, and a recorder for
// the refresh callbacks with the thread each came on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "WaitLimit.h"
#include "kestrum/store/Database.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "zarvolib/zarvoapi.h"

namespace layer_test {

inline qv_layer_info Row(int layerID, int type = PAINT_LAYER, int offsetX = 0, int offsetY = 0) {
    qv_layer_info row{};
    row.layerID = layerID;
    row.layerType = type;
    row.dOrder = layerID;
    row.bVisible = 1;
    row.nOffsetX = offsetX;
    row.nOffsetY = offsetY;
    row.nAlpha = 255;
    row.nMethod = 0;
    row.bActive = 1;
    return row;
}

// A cell of one premultiplied colour given as 0xRRGGBBAA.
inline std::vector<unsigned char> SolidCell(uint32_t rgba) {
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int p = 0; p < CELL_BYTES; p += 4) {
        cell[p] = static_cast<unsigned char>(rgba >> 24);
        cell[p + 1] = static_cast<unsigned char>(rgba >> 16);
        cell[p + 2] = static_cast<unsigned char>(rgba >> 8);
        cell[p + 3] = static_cast<unsigned char>(rgba);
    }
    return cell;
}

inline uint32_t PixelAt(const unsigned char* cell, int i, int j) {
    const unsigned char* p = cell + (j * CELL_SIZE + i) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What a layer reported through its callback, and on which thread.
struct CallbackRecorder {
    struct Call {
        int layerID, kind, value;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Call> calls;

    static int Callback(int layerID, int kind, int value, void* user) {
        auto* self = static_cast<CallbackRecorder*>(user);
        std::lock_guard<std::mutex> lk(self->mutex);
        self->calls.push_back({layerID, kind, value, std::this_thread::get_id()});
        return 0;
    }
    std::vector<Call> Snapshot() {
        std::lock_guard<std::mutex> lk(mutex);
        return calls;
    }
    int Count(int kind, int value) {
        int n = 0;
        for (const Call& c : Snapshot()) n += (c.kind == kind && c.value == value);
        return n;
    }
};

inline bool WaitFor(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

// A GL test whose registry has a canvas of its own, and an open document in a private folder.
class LayerTest : public pelorin_test::GLTest {
public:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_THREAD__)
        // Mesa's own rasterizer threads are not instrumented and would be reported as racing
        // with the test; without them llvmpipe rasterizes on the calling thread. A value set
        // by whoever runs the tests is kept.
        setenv("LP_NUM_THREADS", "0", 0);
#endif
        GLTest::SetUpTestSuite();
    }

protected:
    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&canvasTag);
        InitMyProgram();
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, 256.0f, 0, 256.0f, -1, 1);
        QVSetShaderMatrix(2, mvp);
        QVSetViewWindowSize(256, 256);
        db = std::make_unique<CDatabase>(dir.file("layers.qvdb").c_str(), 8000);
        ASSERT_TRUE(db->IsOpen());
    }
    void TearDown() override {
        db.reset();
        CQVContextInfo::GetCQVContextInfo()->FreeAll(&canvasTag);
    }

    // Stores a cell version straight into the document and waits until it is written.
    void StoreCell(int layerID, int stroke, int cx, int cy, const std::vector<unsigned char>& cell) {
        std::vector<unsigned char> copy = cell;
        db->SaveCellInfo(copy.data(), cx, cy, stroke, layerID);
        db->WaitFinfishSaving();
    }

    std::vector<unsigned char> StoredCell(int stroke, int cx, int cy, int layerID) {
        db->WaitFinfishSaving();
        std::vector<unsigned char> cell(CELL_BYTES, 0xEE);
        int found = -1;
        if (db->GetCellInfo(cell.data(), cx, cy, stroke, layerID, &found) != 0) cell.clear();
        return cell;
    }

    // The canvas pixel (x, y) of a target that shows the view {0, 0, w, h} one to one.
    static uint32_t TargetPixel(CDisplayTexture* target, int x, int y) {
        unsigned char px[4];
        ZP_RECT r{x, target->GetValidHeight() - 1 - y, 1, 1};
        target->GetPixelData(px, &r);
        return uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
    }

    // A hard round brush written in the brush-settings text format.
    std::string WriteBrush(float radiusLog = 1.5f) {
        const std::string path = dir.file("round.bru");
        std::ofstream f(path);
        f << "opaque 1.0\nopaque_multiply 1.0\nhardness 1.0\nradius_logarithmic " << radiusLog
          << "\ndabs_per_actual_radius 3.0\n";
        return path;
    }

    int canvasTag = 0;
    pelorin_test::TempDir dir;
    std::unique_ptr<CDatabase> db;
    CallbackRecorder recorder;
};

}  // namespace layer_test
