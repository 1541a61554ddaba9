// Exports of canvas life: opening and closing a document's canvas.
#include "kestrum/kestrum.h"

#include "kestrum/PaintCanvas.h"

#include <cstdio>

extern "C" {

KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable2(const char* path, NOTIFY_REFRESH_CB callback,
                                                   int x, int y, int width, int height,
                                                   int displayWidth, int displayHeight) {
    CanvasHandle handle = new CANVAS_HANDLE_BLOCK{nullptr};
    CPaintCanvas* canvas =
        new CPaintCanvas(path, ZP_RECT{x, y, width, height}, callback, displayWidth, displayHeight);
    if (!canvas->IsOpen()) {
        // The store has said why on standard error; the host gets no canvas to paint into.
        std::fprintf(stderr, "kestrum: no canvas for \"%s\"\n", path ? path : "(null)");
        delete canvas;
        delete handle;
        return nullptr;
    }
    handle->canvas = canvas;
    return handle;
}

KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable(const char* path, NOTIFY_REFRESH_CB callback,
                                                  int x, int y, int width, int height) {
    return ZPD_OpenDatabaseAndTable2(path, callback, x, y, width, height, 1024, 1024);
}

KESTRUM_API void ZPD_CloseDatabase(CanvasHandle handle) {
    if (handle == nullptr) return;
    delete static_cast<CPaintCanvas*>(handle->canvas);
    delete handle;
}

KESTRUM_API int ZPD_GetCanvasSize(CanvasHandle handle, int* width, int* height) {
    return static_cast<CPaintCanvas*>(handle->canvas)->GetCanvasSize(width, height);
}

}  // extern "C"
