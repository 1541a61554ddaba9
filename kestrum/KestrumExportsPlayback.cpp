// Exports of the plug-in registry and of the playback canvas. Each reads the canvas from the
// handle and forwards.
#include <cstdio>

#include "kestrum/ExportSupport.h"
#include "kestrum/PlayBackPaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/common/Sayable.h"

using kestrum_exports::Called;

namespace {

// A playback handle's canvas. Every canvas a ZPD_PB_ function is given was made by
// ZPD_PB_OpenDatabaseAndTable2; a plain canvas handle or a null one there is a caller error,
// answered with nothing done rather than a wild cast.
CPlayBackPaintCanvas* PB(CanvasHandle handle) {
    // On a pointer, dynamic_cast gives null when the canvas is of another class, so each caller
    // must test the result before using it.
    return Called(handle, [](CPaintCanvas* c) { return dynamic_cast<CPlayBackPaintCanvas*>(c); });
}

}  // namespace

extern "C" {

// ---- plug-ins ------------------------------------------------------------------------------

KESTRUM_API int ZPD_RegisterPlugin(CanvasHandle handle, QV_PLUGIN_MODULE* module, void* parentWindow) {
    // The canvas is given the handle it was reached by, along with the module and the parent
    // window.
    return Called(handle, [&](CPaintCanvas* c) { return c->RegisterPlugin(module, handle, parentWindow); });
}

KESTRUM_API int ZPD_RunPlugin(CanvasHandle handle, const char* name) {
    return Called(handle, [&](CPaintCanvas* c) {
        // A null name is skipped and still answered with ZPD_OK. That code does not tell whether a
        // plug-in of that name was found; stopping and unregistering below follow the same rule.
        if (name != nullptr) c->RunPlugin(name);
        return int(ZPD_OK);
    });
}

KESTRUM_API int ZPD_StopPlugin(CanvasHandle handle, const char* name) {
    return Called(handle, [&](CPaintCanvas* c) {
        if (name != nullptr) c->StopPlugin(name);
        return int(ZPD_OK);
    });
}

KESTRUM_API int ZPD_UnregisterPlugin(CanvasHandle handle, const char* name) {
    return Called(handle, [&](CPaintCanvas* c) {
        if (name != nullptr) c->UnregisterPlugin(name);
        return int(ZPD_OK);
    });
}

// ---- playback ------------------------------------------------------------------------------

KESTRUM_API CanvasHandle ZPD_PB_OpenDatabaseAndTable2(const char* scratchPath, const char* recordedPath,
                                                      NOTIFY_REFRESH_CB callback, ZP_RECT view) {
    // Tested before Open, so without a current context neither database path is touched.
    if (!QVHasCurrentGLContext()) {
        std::fprintf(stderr, "kestrum: no playback of \"%s\": no OpenGL context is current\n",
                     kestrum_common::SayablePath(recordedPath).c_str());
        return nullptr;
    }
    // Open takes the view before the callback, the reverse of this function's order. The handle
    // returned is the caller's to give back through ZPD_PB_Close_Database.
    CanvasHandle handle =
        kestrum_exports::HandleFor(CPlayBackPaintCanvas::Open(scratchPath, recordedPath, view, callback));
    if (handle == nullptr)
        std::fprintf(stderr, "kestrum: no playback of \"%s\"\n", kestrum_common::SayablePath(recordedPath).c_str());
    return handle;
}

KESTRUM_API CanvasHandle ZPD_PB_OpenDatabaseAndTable(const char* scratchPath, const char* recordedPath,
                                                     NOTIFY_REFRESH_CB callback) {
    // The default view is 1024 by 1024 with the origin at its centre: it runs from -512 to -512 +
    // 1024 = 512 both ways.
    return ZPD_PB_OpenDatabaseAndTable2(scratchPath, recordedPath, callback, ZP_RECT{-512, -512, 1024, 1024});
}

KESTRUM_API void ZPD_PB_Close_Database(CanvasHandle handle) { kestrum_exports::CloseHandle(handle); }

// This export, seeking and playing again answer ZPD_ERR_NOT_PLAYBACK when PB finds no playback
// canvas.
KESTRUM_API int ZPD_PB_PlayBackNextEvent(CanvasHandle handle, bool live) {
    CPlayBackPaintCanvas* pb = PB(handle);
    return pb ? pb->PlayBackNextEvent(live) : ZPD_ERR_NOT_PLAYBACK;
}

KESTRUM_API int ZPD_PB_PlayBackSeekTo(CanvasHandle handle, int eventIndex) {
    CPlayBackPaintCanvas* pb = PB(handle);
    return pb ? pb->PlayBackSeekTo(eventIndex) : ZPD_ERR_NOT_PLAYBACK;
}

KESTRUM_API int ZPD_PB_PlayAgain(CanvasHandle handle) {
    CPlayBackPaintCanvas* pb = PB(handle);
    return pb ? pb->PlayAgain() : ZPD_ERR_NOT_PLAYBACK;
}

// From here on a handle that is not a playback one gives 0 and not an error code, as it does for
// the two maximums below; a caller cannot test these results against ZPD_ERR_NOT_PLAYBACK.
KESTRUM_API int ZPD_PB_PlayBackNext(CanvasHandle handle, int step) {
    CPlayBackPaintCanvas* pb = PB(handle);
    return pb ? pb->PlayBackNext(step) : 0;
}

KESTRUM_API int ZPD_PB_GetMaxStroke(CanvasHandle handle) {
    CPlayBackPaintCanvas* pb = PB(handle);
    return pb ? pb->GetMaxStroke() : 0;
}

KESTRUM_API int ZPD_PB_GetMaxEventIndex(CanvasHandle handle) {
    CPlayBackPaintCanvas* pb = PB(handle);
    return pb ? pb->GetMaxEventIndex() : 0;
}

// Returns the handle it was given, whether or not Edit ran, so there is no second handle to close.
// If the handle is not a playback one, the output arguments keep what the caller had in them.
KESTRUM_API CanvasHandle ZPD_PB_EnterEdit(CanvasHandle handle, const char* unused, int* x, int* y, int* w, int* h,
                                          char* brushName, float params[5]) {
    if (CPlayBackPaintCanvas* pb = PB(handle)) pb->Edit(unused, x, y, w, h, brushName, params);
    return handle;
}

}  // extern "C"
