// What the export files share: the canvas behind a handle (with the debug-build check that the
// export runs on the canvas's GL thread, and the calls that may change what it shows counted),
// the switch to painting made by the exports that change a document (refused once it can no
// longer be written), and the making and freeing of handles.
#pragma once

#include <memory>
#include <string>

#include "kestrum/Check.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"

namespace kestrum_exports {

// The canvas behind a handle, for the exports that draw it or ask whether it changed; in debug
// builds it stops when called off the canvas's GL thread.
inline CPaintCanvas* Shown(CanvasHandle handle) {
    CPaintCanvas* canvas = static_cast<CPaintCanvas*>(handle->canvas);
    KS_DEBUG_CHECK(canvas->OnGLThread());
    return canvas;
}

// The canvas behind a handle, for the exports that only ask it something. A question changes
// nothing a frame shows and is not counted, so that a host asking every frame lets the display
// rest.
inline CPaintCanvas* Asked(CanvasHandle handle) { return Shown(handle); }

// The canvas behind a handle. Every other export that takes a handle comes in here, and any of
// them may change what the canvas shows: the canvas counts them.
inline CPaintCanvas* C(CanvasHandle handle) {
    CPaintCanvas* canvas = Shown(handle);
    canvas->NoteHostCall();
    return canvas;
}

// Runs an export that changes the document on the canvas switched to painting (recording on, a
// pending redo branch dropped): change(canvas) gives the result. ZPD_ERR_STORE_FAILED, with
// nothing done, when the document can no longer be written or the redo branch could not be
// dropped; the host hears of a failed write through its callback.
template <class Change>
int Edit(CanvasHandle handle, Change change) {
    CPaintCanvas* canvas = C(handle);
    const int refused = canvas->BeginEdit();
    if (refused != ZPD_OK) return refused;
    const int result = change(canvas);
    canvas->CheckStoreWritable();
    return result;
}

// A new handle that owns the canvas from here on; null for no canvas.
CanvasHandle HandleFor(std::unique_ptr<CPaintCanvas> canvas);
// Destroys the canvas behind the handle, then the handle; nothing for null.
void CloseHandle(CanvasHandle handle);

// Copies text NUL-terminated into dst of size bytes (cut to fit); the length of the whole text.
int CopyOutText(const std::string& text, char* dst, int size);

}  // namespace kestrum_exports
