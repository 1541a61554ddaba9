// A canvas as the application drives it, for the canvas benchmarks: a fresh document with a
// 2048 x 2048 display (of the view from -1024 to 1024 unless another is given), the host's
// per-frame values, a 30-pixel round brush, and helpers that paint straight strokes, pump frames
// until the canvas settles and open the document again.
#pragma once

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "BenchSupport.h"
#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "zarvolib/brushsettings.h"

namespace bench {

constexpr int kDisplay = 2048;

struct Canvas {
    pelorin_test::TempDir dir;
    std::string path;
    ZP_RECT view;
    CanvasHandle h = nullptr;
    void* brush = nullptr;
    std::unique_ptr<pelorin_test::OffscreenTarget> screen;

    explicit Canvas(const char* name, ZP_RECT viewed = ZP_RECT{-1024, -1024, 2048, 2048})
        : path(dir.file(name)), view(viewed) {
        Open();
    }
    ~Canvas() { Close(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Opens the document at path (made when there is none), shown once the canvas settles; h is
    // null when it does not open.
    void Open() {
        h = ZPD_OpenDatabaseAndTable2(path.c_str(), nullptr, view.x, view.y, view.width, view.height, kDisplay,
                                      kDisplay);
        if (h == nullptr) return;
        brush = ZPD_CreateBrushFromPackage(h, "brush_1.bru");
        ZPD_SetBrushParam(h, brush, BRUSH_RADIUS_LOGARITHMIC, std::log(15.0f));
        screen = std::make_unique<pelorin_test::OffscreenTarget>(kDisplay, kDisplay);
        Idle();
    }
    // Closes the document and opens it again, as a painter who comes back to it.
    void Reopen() {
        Close();
        Open();
    }
    // Closes the document (everything pending is written); the file stays until the object dies.
    void Close() {
        if (h == nullptr) return;
        ZPD_DestroyBursh(h, brush);
        screen.reset();
        ZPD_CloseDatabase(h);
        h = nullptr;
    }
    CPaintCanvas* c() const { return static_cast<CPaintCanvas*>(h->canvas); }
    void Values() {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, kDisplay, 0, kDisplay, -1, 1);
        for (int k = 0; k < 3; ++k) ZPD_Set_GLShaderMatrix(h, k, mvp);
        ZPD_Set_ViewWindowSize(h, kDisplay, kDisplay);
    }
    // One frame as the application draws it.
    void Frame() {
        Values();
        ZPD_CanvasDisplayPrepare(h);
        const qvpoint a{0, 0}, b{float(kDisplay), float(kDisplay)};
        ZPD_CanvasDisplay2(h, a, b, a, b);
    }
    void Idle() {
        while (c()->GetRefreshStatus() != REFRESH_STATUS_IDLE) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Frames at the application's pace (one every 1/30 s, or at once when a frame took longer)
    // until the canvas is idle; the last frame shows the settled canvas. The number of frames.
    int SettleAtFrameRate() {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(33333);
        auto next = Clock::now();
        for (int frames = 1;; ++frames) {
            std::this_thread::sleep_until(next);
            next += period;
            Frame();
            glFinish();
            if (c()->GetRefreshStatus() == REFRESH_STATUS_IDLE) return frames;
            if (Clock::now() > next) next = Clock::now();
        }
    }
    // A straight stroke; pressure 0.5 is what the application sends without a tablet.
    void Stroke(int x0, int y0, int x1, int y1, int points, unsigned colour = 0x3060C0, float pressure = 0.5f) {
        ZPD_BeginOneStroke(h);
        for (int i = 0; i < points; ++i)
            ZPD_StrokeTo(h, brush, colour, x0 + (x1 - x0) * i / (points - 1), y0 + (y1 - y0) * i / (points - 1),
                         pressure, i == 0 ? 5.1f : 0.01f);
        ZPD_StrokeTo(h, brush, colour, x1, y1, pressure, -1.0f);
        ZPD_EndOneStroke(h);
    }
};

// The document strokes: straight strokes of 300 to 1,100 pixels in random directions, every one
// starting inside the view, the same sequence every run. mixed: random colours at a mouse's
// pressure (translucent strokes laid over each other); otherwise one colour at full pressure.
inline void PaintDocumentStrokes(Canvas& canvas, int count, bool mixed) {
    std::mt19937 rng(2024);
    for (int i = 0; i < count; ++i) {
        const int x0 = -1000 + int(rng() % 2000), y0 = -1000 + int(rng() % 2000);
        const double angle = double(rng() % 6283) / 1000.0;
        const double length = 300.0 + double(rng() % 800);
        const int x1 = x0 + int(length * std::cos(angle)), y1 = y0 + int(length * std::sin(angle));
        const unsigned colour = unsigned(rng() & 0xFFFFFF);
        canvas.Stroke(x0, y0, x1, y1, 2 + int(length / 20.0), mixed ? colour : 0x3060C0u, mixed ? 0.5f : 1.0f);
    }
}

}  // namespace bench
