// For the canvas tests whose child process paints through the exports on a disk that fills
// (SmallDisk.h: a small file system of its own, or a file-size limit where it may not mount): the
// library the child starts, the canvas it opens over its document, and the strokes it paints, the
// same in every such test.
#pragma once

#include <functional>
#include <string>

#include "CanvasTestUtil.h"

namespace canvas_test {

// The side of the child's canvas: its view and display.
constexpr int kChildSide = 256;

// The library started in the child (a headless context made current first, as gl holds it):
// its resources found and its brush package open. Whether it could be.
inline bool StartChildLibrary(pelorin_test::HeadlessGL& gl) {
    if (!gl.ok() || !gl.makeCurrent()) return false;
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    return ZPD_Init((std::string(PELORIN_RESOURCE_DIR) + "/brush.dat").c_str()) != nullptr;
}

// The child's canvas over the document at path, with the values a host hands in before it draws;
// null when it cannot be opened.
inline CanvasHandle OpenChildCanvas(const std::string& path, NOTIFY_REFRESH_CB callback = nullptr) {
    CanvasHandle handle =
        ZPD_OpenDatabaseAndTable2(path.c_str(), callback, 0, 0, kChildSide, kChildSide, kChildSide, kChildSide);
    if (handle == nullptr) return nullptr;
    float mvp[16];
    cMat4OrthographicProjection(mvp, 0, float(kChildSide), 0, float(kChildSide), -1, 1);
    for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(handle, kind, mvp);
    ZPD_Set_ViewWindowSize(handle, kChildSide, kChildSide);
    return handle;
}

// Stroke n: a line of twelve points across the canvas, a colour of its own, at a mouse's pressure
// (translucent dabs, which compress little); halfway, when given, runs halfway through it.
inline void PaintNumberedStroke(CanvasHandle handle, void* brush, int n, const std::function<void()>& halfway = {}) {
    const unsigned colour = 0x102030u * unsigned(n + 1) & 0xFFFFFFu;
    const int x0 = 16 + n * 37 % 200, y0 = 16, x1 = 240 - n * 53 % 200, y1 = 240;
    ZPD_BeginOneStroke(handle);
    const int points = 12;
    for (int i = 0; i < points; ++i) {
        ZPD_StrokeTo(handle, brush, colour, x0 + (x1 - x0) * i / (points - 1), y0 + (y1 - y0) * i / (points - 1), 0.5f,
                     i == 0 ? 5.1f : 0.02f);
        if (i == points / 2 && halfway) halfway();
    }
    ZPD_StrokeTo(handle, brush, colour, x1, y1, 0.5f, -1.0f);
    ZPD_EndOneStroke(handle);
}

}  // namespace canvas_test
