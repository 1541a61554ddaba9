// What the export files share: the canvas behind a handle, refused when the handle is null (with
// the debug-build check that the export runs on the canvas's GL thread, and the calls that may
// change what it shows counted), the switch to painting made by the exports that change a
// document (refused once it can no longer be written), the making and freeing of handles, and the
// copy of a text out into a caller's buffer.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "kestrum/common/Check.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"

namespace kestrum_exports {

// The canvas behind a handle; null for a null handle. In debug builds it stops when called off
// the canvas's GL thread.
inline CPaintCanvas* CanvasOf(CanvasHandle handle) {
    if (handle == nullptr || handle->canvas == nullptr) return nullptr;
    CPaintCanvas* canvas = static_cast<CPaintCanvas*>(handle->canvas);
    KS_DEBUG_CHECK(canvas->OnGLThread());
    return canvas;
}

// What an export answers for a null handle, unless its comment in kestrum.h says otherwise:
// ZPD_ERR_BAD_ARGUMENT for a status (an int, or one of the status constants an answer that is
// always one of them comes as), null for a pointer, nothing when it answers nothing, and false,
// 0 or a record of zeros for the other answers.
template <class Answer>
Answer NullHandleAnswer() {
    if constexpr (std::is_void_v<Answer>) {
        return;
    } else if constexpr (std::is_same_v<Answer, int> || std::is_enum_v<Answer>) {
        return Answer(ZPD_ERR_BAD_ARGUMENT);
    } else {
        return Answer{};
    }
}

// The answer of an export that only asks the canvas something: use(canvas), or refused for a null
// handle. A question changes nothing a frame shows and is not counted, so that a host asking
// every frame lets the display rest.
template <class Use, class Answer = std::invoke_result_t<Use&, CPaintCanvas*>>
Answer Asked(CanvasHandle handle, Use use, Answer refused = NullHandleAnswer<Answer>()) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas != nullptr ? use(canvas) : refused;
}
// The same for an export that answers nothing.
template <class Use>
std::enable_if_t<std::is_void_v<std::invoke_result_t<Use&, CPaintCanvas*>>> Asked(CanvasHandle handle, Use use) {
    if (CPaintCanvas* canvas = CanvasOf(handle)) use(canvas);
}

// The answer of an export that draws the canvas or asks whether it changed: as Asked.
template <class Use, class... Refused>
auto Shown(CanvasHandle handle, Use use, Refused... refused) {
    return Asked(handle, use, refused...);
}

// The answer of every other export that takes a handle: any of them may change what the canvas
// shows, and the canvas counts them. use(canvas), or refused for a null handle.
template <class Use, class... Refused>
auto Called(CanvasHandle handle, Use use, Refused... refused) {
    return Asked(
        handle,
        [&use](CPaintCanvas* canvas) {
            canvas->NoteHostCall();
            return use(canvas);
        },
        refused...);
}

// The answer of an export that changes the document: a stroke the host is painting ends first, as
// it stands (CPaintCanvas::EndOpenStrokeFirst), so that the change comes after it; then
// change(canvas), as Called.
template <class Change, class... Refused>
auto Changing(CanvasHandle handle, Change change, Refused... refused) {
    return Called(
        handle,
        [&change](CPaintCanvas* canvas) {
            canvas->EndOpenStrokeFirst();
            return change(canvas);
        },
        refused...);
}

// Runs an export that changes the document on the canvas switched to painting (recording on, a
// pending redo branch dropped): change(canvas) gives the result. ZPD_ERR_STORE_FAILED, with
// nothing done, when the document can no longer be written or the redo branch could not be
// dropped; the host hears of a failed write through its callback. ZPD_ERR_BAD_ARGUMENT for a
// null handle.
template <class Change>
int Edit(CanvasHandle handle, Change change) {
    return Changing(handle, [&change](CPaintCanvas* canvas) {
        const int refused = canvas->BeginEdit();
        if (refused != ZPD_OK) return refused;
        const int result = change(canvas);
        canvas->CheckStoreWritable();
        return result;
    });
}

// A new handle that owns the canvas from here on; null for no canvas.
CanvasHandle HandleFor(std::unique_ptr<CPaintCanvas> canvas);
// Destroys the canvas behind the handle, then the handle; nothing for null.
void CloseHandle(CanvasHandle handle);

// Copies text NUL-terminated into dst of size bytes (cut to fit; nothing for a null dst or a size
// below 1); the length of the whole text.
int CopyOutText(const std::string& text, char* dst, int size);

}  // namespace kestrum_exports
