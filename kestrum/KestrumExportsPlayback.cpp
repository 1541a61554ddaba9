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

// Why the folder at path is not this user's alone (reached without a link, owned by the user,
// no one else may enter it), or "" when it is.
std::string NotPrivate(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::string("it cannot be examined: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != getuid()) return "it belongs to user " + std::to_string(st.st_uid);
    if ((st.st_mode & 077) != 0) return "others may enter it";
    return "";
}

// The folder at path, made (mode 0700) when missing; false, with a line saying why, when it is
// not this user's alone.
bool MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kestrum: the private temporary folder %s cannot be made: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    const std::string why = NotPrivate(path);
    if (!why.empty()) {
        std::fprintf(stderr, "kestrum: %s is not used as the private temporary folder: %s\n", path.c_str(),
                     why.c_str());
        return false;
    }
    return true;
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
    // One folder for this user, the same in every run, so that what one run leaves (the copied
    // layer) the next one finds and nothing piles up: in the session's runtime folder, which is
    // this user's alone, when there is one; else named after the user in the temporary folder.
    // A name there that someone else took first is refused (and said), and the folder is made
    // in the user's own caches folder instead, where no one else can take it.
    std::vector<std::string> candidates;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && NotPrivate(runtime).empty()) {
        candidates.push_back(std::string(runtime) + "/pelorin");
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        candidates.push_back(base + "/pelorin-" + std::to_string(getuid()));
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        if (cache != nullptr && cache[0] == '/') {
            candidates.push_back(std::string(cache) + "/pelorin-temporary");
        } else if (home != nullptr && home[0] == '/') {
            candidates.push_back(std::string(home) + "/.cache/pelorin-temporary");
        }
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        // the caches folder may not be there yet
        if (i > 0) mkdir(candidates[i].substr(0, candidates[i].rfind('/')).c_str(), 0700);
        if (MakePrivateFolder(candidates[i])) return CopyOut(candidates[i], dst, size) ? ZPD_OK : ZPD_ERR_BAD_ARGUMENT;
    }
    return ZPD_ERR_SYSTEM;
}

}  // extern "C"
