// Exports of canvas life, the per-frame GL values, refresh and display, brushes and strokes,
// history and layer management. Each reads the canvas from the handle and forwards; the ones
// that change a document switch the canvas to painting first.
#include "kestrum/kestrum.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrum/ExportSupport.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/common/Sayable.h"

using kestrum_exports::Asked;
using kestrum_exports::Called;
using kestrum_exports::Changing;
using kestrum_exports::Edit;
using kestrum_exports::Shown;

namespace kestrum_exports {

// Takes over the canvas and gives back a block that owns it through a plain pointer. A null canvas
// gives a null handle, so a failed open needs no separate test, and a handle made here starts out
// with a canvas in it. It has to be given back through CloseHandle, which frees both.
CanvasHandle HandleFor(std::unique_ptr<CPaintCanvas> canvas) {
    if (canvas == nullptr) return nullptr;
    // The block is made with a null pointer and filled afterwards. If the allocation throws, the
    // canvas still belongs to its unique_ptr and is destroyed; releasing it any earlier would leak
    // it.
    std::unique_ptr<CANVAS_HANDLE_BLOCK> handle(new CANVAS_HANDLE_BLOCK{nullptr});
    handle->canvas = canvas.release();
    return handle.release();
}

// Undoes HandleFor: destroys the canvas, then the block. A null handle is a no-op. The host's copy
// of the handle dangles afterwards, so it must not be used or closed a second time.
void CloseHandle(CanvasHandle handle) {
    if (handle == nullptr) return;
    // Locals are destroyed in reverse order of declaration, so the block is declared first in
    // order to outlive the canvas. Swapping the two lines would free the block while the canvas is
    // still to be destroyed.
    std::unique_ptr<CANVAS_HANDLE_BLOCK> block(handle);
    std::unique_ptr<CPaintCanvas> canvas(static_cast<CPaintCanvas*>(handle->canvas));  // goes first
    // Closing belongs on the canvas's GL thread. A block whose canvas pointer is null passes the
    // check, as it does the test before FinishWriting.
    KS_DEBUG_CHECK(canvas == nullptr || canvas->OnGLThread());
    // A write that fails as the document closes is told before the host lets the canvas go.
    if (canvas != nullptr) canvas->FinishWriting();
}

// Copies as much of text as fits, always ending it with a NUL, and returns the full length without
// the NUL, whatever was copied. With "disk full" (9 bytes) and size 5, n is 4: dst gets "disk" and
// the result is 9. A result of size or more therefore means the text was cut, and a call with a
// null dst or size 0 just measures it. The cut counts bytes, so it can fall inside a multi-byte
// character.
int CopyOutText(const std::string& text, char* dst, int size) {
    if (dst != nullptr && size > 0) {
        // One byte is kept back for the NUL. The test for size > 0 has to come first: size - 1
        // would otherwise turn negative and become a huge size_t.
        const size_t n = std::min(text.size(), size_t(size - 1));
        std::memcpy(dst, text.data(), n);
        dst[n] = '\0';
    }
    // The length of the whole text, not n, so that the host can allocate this plus one and ask
    // again.
    return int(text.size());
}

}  // namespace kestrum_exports

extern "C" {

// ---- canvas life ---------------------------------------------------------------------------

KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable2(const char* path, NOTIFY_REFRESH_CB callback, int x, int y,
                                                   int width, int height, int displayWidth, int displayHeight) {
    // Tested before Open is called, so without a context the document at path is not opened at
    // all.
    if (!QVHasCurrentGLContext()) {
        std::fprintf(stderr, "kestrum: no canvas for \"%s\": no OpenGL context is current\n",
                     kestrum_common::SayablePath(path).c_str());
        // Open is not reached on this path, so the reason is set here; otherwise ZPD_GetOpenError
        // would go on giving the text left by an earlier attempt.
        CPaintCanvas::LastOpenError() = "no OpenGL context is current";
        return nullptr;
    }
    // Ownership passes straight from Open to the handle. HandleFor turns a null canvas into a null
    // handle, so the one test below covers a failed open.
    CanvasHandle handle = kestrum_exports::HandleFor(
        CPaintCanvas::Open(path, ZP_RECT{x, y, width, height}, callback, displayWidth, displayHeight));
    // The store has said why on standard error; the host gets no canvas to paint into.
    if (handle == nullptr)
        std::fprintf(stderr, "kestrum: no canvas for \"%s\"\n", kestrum_common::SayablePath(path).c_str());
    return handle;
}

// The same open with a display size of 1024 x 1024; every failure is reported as
// ZPD_OpenDatabaseAndTable2 reports it.
KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable(const char* path, NOTIFY_REFRESH_CB callback, int x, int y, int width,
                                                  int height) {
    return ZPD_OpenDatabaseAndTable2(path, callback, x, y, width, height, 1024, 1024);
}

KESTRUM_API void ZPD_CloseDatabase(CanvasHandle handle) { kestrum_exports::CloseHandle(handle); }

// Takes no handle, since a failed open leaves the host without one. The result is the full length
// of the reason, as CopyOutText returns it, not a status.
KESTRUM_API int ZPD_GetOpenError(char* dst, int size) {
    return kestrum_exports::CopyOutText(CPaintCanvas::LastOpenError(), dst, size);
}

KESTRUM_API int ZPD_Layer_GetDamage(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetDamage(layer); });
}

KESTRUM_API int ZPD_GetDocumentDamage(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->GetDocumentDamage(); });
}

KESTRUM_API int ZPD_GetStoreState(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->GetStoreState(); });
}

KESTRUM_API int ZPD_WaitForWrites(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) { return c->WaitForWrites(); });
}

KESTRUM_API int ZPD_GetUnrecordedEdits(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->GetUnrecordedEdits(); });
}

// RefuseWrites reports nothing back, so ZPD_OK tells only that the call was made on a canvas.
KESTRUM_API int ZPD_RefuseWrites(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        c->RefuseWrites();
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_SaveCopyTo(CanvasHandle handle, const char* path) {
    // Without a canvas SaveCopyTo never runs to give its own reason, so one is set here for
    // ZPD_GetSaveError. The last argument of Called below is the status returned in that case,
    // which keeps the result among the copy statuses.
    if (handle == nullptr) CDatabase::LastCopyError() = "no canvas was given";
    return Called(
        handle, [&](CPaintCanvas* c) { return c->SaveCopyTo(path); }, int(ZPD_COPY_BAD_PATH));
}

// Needs no handle, so the reason can also be read after a save that was asked for without a
// canvas.
KESTRUM_API int ZPD_GetSaveError(char* dst, int size) {
    return kestrum_exports::CopyOutText(CDatabase::LastCopyError(), dst, size);
}

KESTRUM_API int ZPD_GetCanvasSize(CanvasHandle handle, int* width, int* height) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->GetCanvasSize(width, height); });
}

// The three setters act on the registry's current canvas, whatever handle is passed.
KESTRUM_API int ZPD_Set_GLShaderMatrix(CanvasHandle, int kind, const float m[16]) {
    // A null matrix leaves the current one as it is and still counts as ZPD_OK.
    if (m != nullptr) QVSetShaderMatrix(kind, m);
    return ZPD_OK;
}

KESTRUM_API int ZPD_Set_ViewWindowSize(CanvasHandle, int width, int height) {
    QVSetViewWindowSize(width, height);
    return ZPD_OK;
}

KESTRUM_API int ZPD_Set_CGLContextObject(CanvasHandle, void* objects[2]) {
    // Both elements are read once the array is given: an array parameter is only a pointer, so the
    // length 2 is the caller's to keep.
    if (objects != nullptr) QVSetGLContextObject(objects[0], objects[1]);
    return ZPD_OK;
}

// ---- display, refresh and view -------------------------------------------------------------

// Each frame also tells the host, once, of a write the save thread could not make, and, when no
// refresh runs, of damage met since it was last told.
KESTRUM_API int ZPD_CanvasDisplayPrepare(CanvasHandle handle) {
    return Shown(handle, [](CPaintCanvas* c) {
        c->CheckStoreWritable();
        // The result is held while TellDamage runs, since the host is to get the refresh's answer.
        // The refresh goes first: damage is told only when no refresh runs, so one that finishes
        // in this frame no longer holds the telling back.
        const int result = c->ContinueRefresh();
        c->TellDamage();
        return result;
    });
}

KESTRUM_API void ZPD_CanvasDisplay(CanvasHandle handle, int x, int y, int w, int h) {
    Shown(handle, [&](CPaintCanvas* c) { c->Display(x, y, w, h); });
}

KESTRUM_API void ZPD_CanvasDisplay2(CanvasHandle handle, qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
    Shown(handle, [&](CPaintCanvas* c) { c->Display2(p0, p1, p2, p3); });
}

// Without a canvas there is nothing to draw: 0.
KESTRUM_API int ZPD_CanvasDisplayChanged(CanvasHandle handle) {
    return Shown(
        handle, [](CPaintCanvas* c) { return c->DisplayChanged() ? 1 : 0; }, 0);
}

KESTRUM_API int ZPD_StartRefreshing(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        // The argument is the one difference from ZPD_StartRefreshingActiveLayer, which passes
        // true to refresh the active layer.
        c->StartRefreshing(false);
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_StartRefreshingActiveLayer(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        c->StartRefreshing(true);
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_WaitRefreshed(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        c->WaitRefreshed(nullptr);
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_WaitRefreshed2(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        c->WaitRefreshedOnly();
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_CancelRefreshing(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        c->CancelRefreshing();
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_RefreshFrameBuffer(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        c->RefreshFrameBuffer();
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_GetPos(CanvasHandle handle, int* x, int* y, int* w, int* h) {
    return Asked(handle, [&](CPaintCanvas* c) {
        // The rectangle is fetched once, so the four values belong together. Each pointer may be
        // null on its own, and a host can ask for just the parts it wants.
        const ZP_RECT r = c->GetPos();
        if (x) *x = r.x;
        if (y) *y = r.y;
        if (w) *w = r.width;
        if (h) *h = r.height;
        return ZPD_OK;
    });
}

KESTRUM_API int ZPD_MoivingToPos(CanvasHandle handle, ZP_RECT rect) {
    return Called(handle, [&](CPaintCanvas* c) {
        c->MoivingToPos(rect);
        return ZPD_OK;
    });
}

// The point is converted in place: p is both input and output, and no status is returned.
KESTRUM_API void ZPD_ConvertLogicalToView(CanvasHandle handle, qvpoint* p) {
    Asked(handle, [&](CPaintCanvas* c) { c->ConvertLogicalToView(p); });
}

KESTRUM_API void ZPD_ConvertViewToLogical(CanvasHandle handle, qvpoint* p) {
    Asked(handle, [&](CPaintCanvas* c) { c->ConvertViewToLogical(p); });
}

KESTRUM_API int ZPD_SetTransformContorllerPoints(CanvasHandle handle, bool show, qvpoint* a, qvpoint* b, int n) {
    return Called(handle, [&](CPaintCanvas* c) { return c->SetContorllerPoints(show, a, b, n); });
}

// ---- brushes, strokes and history ----------------------------------------------------------

KESTRUM_API void* ZPD_CreateBrush(CanvasHandle handle, const char* path) {
    // (a brush made or let go is recorded: it comes after a stroke being painted)
    return Changing(handle, [&](CPaintCanvas* c) { return c->CreateBrush(path); });
}

KESTRUM_API void* ZPD_CreateBrushFromPackage(CanvasHandle handle, const char* entry) {
    return Changing(handle, [&](CPaintCanvas* c) { return c->CreateBrushFromPackage(entry); });
}

// Goes through Changing just as the two ways of making a brush do, so that making and letting go
// keep their order among the recorded changes.
KESTRUM_API int ZPD_DestroyBursh(CanvasHandle handle, void* brush) {
    return Changing(handle, [&](CPaintCanvas* c) {
        c->DestroyBursh(brush);
        return ZPD_OK;
    });
}

KESTRUM_API void ZPD_SetBrushParam(CanvasHandle handle, void* brush, int setting, float value) {
    Called(handle, [&](CPaintCanvas* c) { c->SetBrushParam(brush, setting, value); });
}

KESTRUM_API float ZPD_GetBrushParam(CanvasHandle handle, void* brush, int setting) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->GetBrushParam(brush, setting); });
}

// A refused stroke is refused whole: its points and its end do nothing. A stroke under way when
// a write fails is finished as it was begun.
KESTRUM_API int ZPD_BeginOneStroke(CanvasHandle handle) {
    // Two steps are nested here: Edit decides whether the stroke may begin, while the outer Called
    // supplies the canvas on which the outcome is noted. The marks have to be set even when Edit
    // refuses and its own lambda may not run.
    return Called(handle, [&](CPaintCanvas* canvas) {
        const int result = Edit(handle, [](CPaintCanvas* c) { return c->BeginOneStroke(); });
        // Written on success as well as on refusal, so a stroke that begins properly clears a
        // refusal left by an earlier one whose end was never called.
        canvas->SetStrokeRefused(result == ZPD_ERR_STORE_FAILED);
        // Cleared after Edit rather than before it, so that a mark left by ending an earlier
        // stroke cannot make ZPD_StrokeTo drop the points of the new one.
        canvas->SetStrokeCutShort(false);
        return result;
    });
}

KESTRUM_API void ZPD_StrokeTo(CanvasHandle handle, void* brush, unsigned colour, int x, int y, float pressure,
                              float interval) {
    Called(handle, [&](CPaintCanvas* c) {
        // (a point outside a stroke, or of one an edit ended, belongs to no stroke)
        if (c->StrokeRefused() || c->StrokeCutShort() || !c->StrokeOpen()) return;
        // Filled for this one point and dropped on return; the host learns nothing of what was
        // touched.
        STROKE_TOUCHED_MAP touched;
        c->StrokeTo(brush, colour, x, y, pressure, interval, touched);
    });
}

KESTRUM_API int ZPD_EndOneStroke(CanvasHandle handle) {
    return Called(handle, [](CPaintCanvas* c) {
        // A refused stroke was never begun, so the canvas's EndOneStroke is not called for it. The
        // mark is used up here and the host gets the same error that the beginning gave.
        if (c->StrokeRefused()) {
            c->SetStrokeRefused(false);
            // A lambda without a stated return type needs all its returns to deduce to one type;
            // the cast makes this one an int like the others.
            return int(ZPD_ERR_STORE_FAILED);
        }
        // An edit has already ended this stroke, and ending it again would finish it twice. The
        // host gets the canvas's current stroke number instead, and the mark is cleared so that
        // the next end is handled normally.
        if (c->StrokeCutShort()) {
            c->SetStrokeCutShort(false);
            return c->GetStrokeID();
        }
        // The result is kept across the check that follows: a write failure noticed there does not
        // change what the end of the stroke returns.
        const int result = c->EndOneStroke();
        c->CheckStoreWritable();
        return result;
    });
}

// Undo and redo write layer rows and the painting that follows them cuts the history: neither
// once the document can no longer be written.
KESTRUM_API int ZPD_UndoStroke(CanvasHandle handle) {
    return Changing(handle, [](CPaintCanvas* c) {
        // Checked before anything moves, so a document that can no longer be written stays at its
        // present place in the history.
        if (!c->CheckStoreWritable()) return int(ZPD_ERR_STORE_FAILED);
        const int result = c->UndoStroke();
        // Undo itself writes, so the store is looked at again at once rather than at the next
        // frame. The host still gets the result of UndoStroke.
        c->CheckStoreWritable();
        return result;
    });
}

KESTRUM_API int ZPD_RedoStroke(CanvasHandle handle) {
    return Changing(handle, [](CPaintCanvas* c) {
        // The same two checks as in ZPD_UndoStroke: the first refuses the redo, the second notices
        // a write that failed during it and leaves the result alone.
        if (!c->CheckStoreWritable()) return int(ZPD_ERR_STORE_FAILED);
        const int result = c->RedoStroke();
        c->CheckStoreWritable();
        return result;
    });
}

KESTRUM_API int ZPD_RecordEvent(CanvasHandle handle, myeventinfo* event) {
    return Changing(handle, [&](CPaintCanvas* c) {
        if (!c->CheckStoreWritable()) return int(ZPD_ERR_STORE_FAILED);
        // RecordEvent gives no result to pass on, so ZPD_OK means that the store was writable
        // beforehand, not that the event has reached the file.
        c->RecordEvent(event);
        return int(ZPD_OK);
    });
}

KESTRUM_API int ZPD_GetChangeCount(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->GetChangeCount(); });
}

// ---- layers --------------------------------------------------------------------------------

KESTRUM_API int ZPD_Layer_Add(CanvasHandle handle, int order) {
    // The plain form is ZPD_Layer_Add2 with type 0; the three values of -1 are the same in both.
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_Add(order, 0, -1, -1, -1); });
}

// The type is handed on unchecked to the canvas. Type 2 is the image layer, which keeps its
// picture beside the cells.
KESTRUM_API int ZPD_Layer_Add2(CanvasHandle handle, int order, int type) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_Add(order, type, -1, -1, -1); });
}

KESTRUM_API int ZPD_Layer_Copy(CanvasHandle handle, int layer) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_Copy(layer, -1, -1); });
}

KESTRUM_API int ZPD_Layer_Convert(CanvasHandle handle, int layer, int type) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_Convert(layer, type, -1, -1); });
}

KESTRUM_API int ZPD_Layer_Delete(CanvasHandle handle, int layer, bool flag) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_Delete(layer, flag); });
}

KESTRUM_API int ZPD_Layer_ChangeOrder(CanvasHandle handle, int layer, int order) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_ChangeOrder(layer, order); });
}

KESTRUM_API int ZPD_Layer_GetActive(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->Layer_GetActive(); });
}

// Making a layer active is treated as an edit, not as a view setting: unlike ZPD_Layer_GetActive,
// it switches the canvas to painting.
KESTRUM_API int ZPD_Layer_SetActive(CanvasHandle handle, int layer) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_SetActive(layer); });
}

KESTRUM_API int ZPD_Layer_GetOrder(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetOrder(layer); });
}

KESTRUM_API int ZPD_Layer_GetIDWithOrder(CanvasHandle handle, int order) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetIDWithOrder(order); });
}

KESTRUM_API int ZPD_Layer_GetType(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetType(layer); });
}

KESTRUM_API int ZPD_Layer_GetCount(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->Layer_GetCountNoMask(); });
}

KESTRUM_API int ZPD_Layer_SetVisible(CanvasHandle handle, int layer, bool visible) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_SetVisible(layer, visible); });
}

KESTRUM_API bool ZPD_Layer_IsVisible(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_IsVisible(layer); });
}

KESTRUM_API int ZPD_Layer_SetAlpha(CanvasHandle handle, int layer, int alpha, bool commit) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_SetAlpha(layer, alpha, commit); });
}

// A read: it leaves the painting status, the log and a redo branch alone.
KESTRUM_API int ZPD_Layer_GetAlpha(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetAlpha(layer); });
}

KESTRUM_API int ZPD_Layer_GetOffset(CanvasHandle handle, int layer, int* x, int* y) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetOffset(layer, x, y); });
}

// For an image layer the offset also moves the rectangle that GetBoundRect returns, since that is
// the limit rectangle shifted by it.
KESTRUM_API int ZPD_Layer_SetOffset(CanvasHandle handle, int layer, int x, int y) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_SetOffset(layer, x, y); });
}

KESTRUM_API int ZPD_Layer_GetThumbSize(CanvasHandle handle, int layer, int* width, int* height) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetThumbSize(layer, width, height); });
}

// No buffer size is passed along, so the caller has to make rgba large enough beforehand, going by
// ZPD_Layer_GetThumbSize for the same layer.
KESTRUM_API int ZPD_Layer_GetThumbData(CanvasHandle handle, int layer, unsigned char* rgba) {
    return Called(handle, [&](CPaintCanvas* c) { return c->Layer_GetThumbData(layer, rgba); });
}

KESTRUM_API int ZPD_Layer_Clear(CanvasHandle handle, int layer) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_Clear(layer); });
}

KESTRUM_API int ZPD_EnableSeletionLayerOperation(CanvasHandle handle, bool on) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->EnableSeletionLayerOperation(on); });
}

// A read as well: no mask is made and no redo branch dropped.
KESTRUM_API int ZPD_GetSelectionMaskID(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->Layer_GetSelectionMaskID(); });
}

KESTRUM_API int ZPD_Layer_Combine(CanvasHandle handle, int a, int b, int c) {
    // The canvas is named in full here because c is already the third layer argument; the short
    // name used elsewhere would hide it.
    return Edit(handle, [&](CPaintCanvas* canvas) { return canvas->Layer_Combine(a, b, c); });
}

KESTRUM_API int ZPD_Layer_AddPaintingFromText(void) { return ZPD_OK; }
KESTRUM_API int ZPD_Layer_PasteImage(void) { return ZPD_OK; }
KESTRUM_API int ZPD_Layer_EnableLayer(void) { return ZPD_OK; }

}  // extern "C"
