// Exports of the plug-in registry and of the playback canvas, and the private folder for replay
// copies. Each reads the canvas from the handle and forwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestrum/ExportSupport.h"
#include "kestrum/PlayBackPaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ContextInfo.h"

using kestrum_exports::C;

namespace {

// A playback handle's canvas. Every canvas a ZPD_PB_ function is given was made by
// ZPD_PB_OpenDatabaseAndTable2; a plain canvas handle there is a caller error, answered with
// nothing done rather than a wild cast.
CPlayBackPaintCanvas* PB(CanvasHandle handle) {
    if (handle == nullptr) return nullptr;
    return dynamic_cast<CPlayBackPaintCanvas*>(C(handle));
}

// True for a folder of this user that no one else can enter, reached without a link.
bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool CopyOut(const std::string& path, char* dst, int size) {
    if (dst == nullptr || size <= 0 || path.size() + 1 > size_t(size)) return false;
    std::memcpy(dst, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

extern "C" {

// ---- plug-ins ------------------------------------------------------------------------------

KESTRUM_API int ZPD_RegisterPlugin(CanvasHandle handle, QV_PLUGIN_MODULE* module, void* parentWindow) {
    return C(handle)->RegisterPlugin(module, handle, parentWindow);
}

KESTRUM_API int ZPD_RunPlugin(CanvasHandle handle, const char* name) {
    if (name != nullptr) C(handle)->RunPlugin(name);
    return ZPD_OK;
}

KESTRUM_API int ZPD_StopPlugin(CanvasHandle handle, const char* name) {
    if (name != nullptr) C(handle)->StopPlugin(name);
    return ZPD_OK;
}

KESTRUM_API int ZPD_UnregisterPlugin(CanvasHandle handle, const char* name) {
    if (name != nullptr) C(handle)->UnregisterPlugin(name);
    return ZPD_OK;
}

// ---- playback ------------------------------------------------------------------------------

KESTRUM_API CanvasHandle ZPD_PB_OpenDatabaseAndTable2(const char* scratchPath, const char* recordedPath,
                                                      NOTIFY_REFRESH_CB callback, ZP_RECT view) {
    if (!QVHasCurrentGLContext()) {
        std::fprintf(stderr, "kestrum: no playback of \"%s\": no OpenGL context is current\n",
                     recordedPath ? recordedPath : "(null)");
        return nullptr;
    }
    CanvasHandle handle =
        kestrum_exports::HandleFor(CPlayBackPaintCanvas::Open(scratchPath, recordedPath, view, callback));
    if (handle == nullptr)
        std::fprintf(stderr, "kestrum: no playback of \"%s\"\n", recordedPath ? recordedPath : "(null)");
    return handle;
}

KESTRUM_API CanvasHandle ZPD_PB_OpenDatabaseAndTable(const char* scratchPath, const char* recordedPath,
                                                     NOTIFY_REFRESH_CB callback) {
    return ZPD_PB_OpenDatabaseAndTable2(scratchPath, recordedPath, callback, ZP_RECT{-512, -512, 1024, 1024});
}

KESTRUM_API void ZPD_PB_Close_Database(CanvasHandle handle) { kestrum_exports::CloseHandle(handle); }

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

KESTRUM_API CanvasHandle ZPD_PB_EnterEdit(CanvasHandle handle, const char* unused, int* x, int* y, int* w, int* h,
                                          char* brushName, float params[5]) {
    if (CPlayBackPaintCanvas* pb = PB(handle)) pb->Edit(unused, x, y, w, h, brushName, params);
    return handle;
}

// ---- private temporary folder --------------------------------------------------------------

KESTRUM_API int KSPrivateTempDirectory(char* dst, int size) {
    // The session's runtime folder is this user's alone; a folder of ours inside it is reused.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        if (runtime[0] == '/' && IsPrivateFolder(runtime)) {
            const std::string path = std::string(runtime) + "/pelorin";
            if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return ZPD_ERR_SYSTEM;
            if (IsPrivateFolder(path)) return CopyOut(path, dst, size) ? ZPD_OK : ZPD_ERR_BAD_ARGUMENT;
        }
    }
    // Otherwise a new folder whose name no one can guess ahead, made with mode 0700.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/pelorin-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) return ZPD_ERR_SYSTEM;
    const std::string path(buf.data());
    if (IsPrivateFolder(path) && CopyOut(path, dst, size)) return ZPD_OK;
    rmdir(path.c_str());
    return ZPD_ERR_SYSTEM;
}

}  // extern "C"
