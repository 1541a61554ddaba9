// Exports of the background, layer previews and transforms, image filters and text layers.
// Each reads the canvas from the handle and forwards; the ones that change a document switch
// the canvas to painting first. Strings go into caller buffers with a known bound only.
#include "kestrum/kestrum.h"

#include <cstring>
#include <string>

#include "kestrum/ExportSupport.h"
#include "kestrum/TextLayer.h"

using kestrum_exports::Asked;
using kestrum_exports::Called;
using kestrum_exports::CopyOutText;
using kestrum_exports::Edit;

extern "C" {

// ---- background ----------------------------------------------------------------------------

KESTRUM_API int ZPD_SetBackground(CanvasHandle handle, const char* name, bool fromBundle, bool tile) {
    // The canvas's fourth argument is fixed at true here and is not offered to the caller. The
    // name goes on unchecked, null included, so what a null name means is for SetBackground to
    // decide.
    return Edit(handle, [&](CPaintCanvas* c) { return c->SetBackground(name, fromBundle, tile, true); });
}

// No size is passed with dst, so the bound is a contract: the caller's buffer must have room for
// ZPD_BACKGROUND_NAME_MAX bytes, however short the current name is.
KESTRUM_API int ZPD_GetBackground(CanvasHandle handle, char* dst) {
    return Asked(handle, [&](CPaintCanvas* c) {
        CopyOutText(c->getCurrentBackground(), dst, ZPD_BACKGROUND_NAME_MAX);
        return int(ZPD_OK);
    });
}

KESTRUM_API int ZPD_SetBackgroundRatio(CanvasHandle handle, float ratio, bool commit) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->SetBackgroundRatio(ratio, commit); });
}

// The ratio itself is the return value, which leaves no room for a status code beside it.
KESTRUM_API float ZPD_GetBackgroundRatio(CanvasHandle handle) {
    return Asked(handle, [](CPaintCanvas* c) { return c->GetBackgroundRatio(); });
}

// ---- previews and transforms ---------------------------------------------------------------

KESTRUM_API int ZPD_Layer_PreviewMovingOffset(CanvasHandle handle, int layer, int dx, int dy) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_PreviewMovingOffset(layer, dx, dy); });
}

// A preview runs through Called, while ZPD_Layer_ApplyTransform sends the same six numbers through
// Edit, the wrapper for changes to the document. Keep the two apart when adding a transform
// export.
KESTRUM_API int ZPD_Layer_PreviewMovingTransform(CanvasHandle handle, int layer, float a, float b, float c, float d,
                                                 float tx, float ty) {
    QVAffineTransform t = QVAffineTransformMake(a, b, c, d, tx, ty);
    // The lambda's parameter is canvas and not c as elsewhere, because c is already a matrix
    // coefficient in this function and would be hidden by it.
    return Called(handle, [&](CPaintCanvas* canvas) { return canvas->Layer_PreviewMovingTransform(layer, t); });
}

KESTRUM_API int ZPD_Layer_CancelPreviewTransform(CanvasHandle handle, int layer) {
    return Called(handle, [&](CPaintCanvas* c) { return c->Layer_CancelPreviewTransform(layer); });
}

KESTRUM_API int ZPD_Layer_ApplyTransform(CanvasHandle handle, int layer, float a, float b, float c, float d, float tx,
                                         float ty) {
    QVAffineTransform t = QVAffineTransformMake(a, b, c, d, tx, ty);
    return Edit(handle, [&](CPaintCanvas* canvas) { return canvas->Layer_ApplyTransform(layer, t); });
}

// ---- image filters -------------------------------------------------------------------------

KESTRUM_API int ZPD_Layer_GetImageFiltersCount(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_GetImageFiltersCount(layer); });
}

KESTRUM_API int ZPD_Layer_AddImageFilter(CanvasHandle handle, int layer, const char* name) {
    // Refused before Edit is entered, so a call without a name does not switch the canvas to
    // painting.
    if (name == nullptr) return ZPD_ERR_BAD_ARGUMENT;
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_AddImageFilter(layer, name); });
}

KESTRUM_API int ZPD_Layer_RemoveImageFilter(CanvasHandle handle, int layer, int index) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_RemoveImageFilter(layer, index); });
}

// The buffer must hold ZPD_FILTER_NAME_MAX bytes. Neither layer nor index is checked here; both go
// to the canvas as given.
KESTRUM_API int ZPD_Layer_GetFilterName(CanvasHandle handle, int layer, int index, char* dst) {
    return Asked(handle, [&](CPaintCanvas* c) {
        CopyOutText(c->Layer_GetFilterName(layer, index), dst, ZPD_FILTER_NAME_MAX);
        return int(ZPD_OK);
    });
}

KESTRUM_API int ZPD_Layer_SetFilterParam(CanvasHandle handle, int layer, int index, int param, VARIABLE_VALUE value,
                                         bool commit) {
    // The canvas counts "opacity" as parameter 0, so callers' numbers are shifted up by one: param
    // 0 reaches the canvas as 1, param 2 as 3. Without this test, -1 would become 0 and overwrite
    // the opacity.
    if (param < 0) return ZPD_ERR_BAD_ARGUMENT;  // index 0 is the first parameter after "opacity"
    return Edit(handle,
                [&](CPaintCanvas* c) { return c->Layer_SetFilterParam(layer, index, param + 1, value, commit); });
}

KESTRUM_API VARIABLE_VALUE ZPD_Layer_GetFilterParam(CanvasHandle handle, int layer, int index, int param) {
    return Asked(handle, [&](CPaintCanvas* c) {
        // The reading side of the same shift: -1 must not read the opacity, and with no status
        // code to return, a negative param on an existing layer gives an all-zero value. For an
        // unknown layer the call goes on to the canvas, whatever param is.
        if (param < 0 && c->GetLayerFromLayerID(layer) != nullptr) {
            VARIABLE_VALUE zero;
            std::memset(&zero, 0, sizeof(zero));
            return zero;
        }
        // The shift must stay equal to the one in ZPD_Layer_SetFilterParam, or a value would be
        // read back from another parameter than the one it was set on.
        return c->Layer_GetFilterParam(layer, index, param + 1);
    });
}

// ---- text layers ---------------------------------------------------------------------------

KESTRUM_API int ZPD_LayerText_SetFont(CanvasHandle handle, int layer, const char* path, int size, int encoding) {
    // A null path becomes an empty string, so the canvas is never handed a null pointer;
    // ZPD_LayerText_SetText does the same for its text.
    return Edit(handle, [&](CPaintCanvas* c) { return c->LayerText_SetFont(layer, path ? path : "", size, encoding); });
}

KESTRUM_API int ZPD_LayerText_SetText(CanvasHandle handle, int layer, const char* text) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->LayerText_SetText(layer, text ? text : ""); });
}

KESTRUM_API int ZPD_LayerText_SetDrawingTextFormat(CanvasHandle handle, int layer, DRAWING_TEXT_FORMAT* format,
                                                   bool commit) {
    // Unlike the strings above, format is forwarded as it is, null included.
    return Edit(handle, [&](CPaintCanvas* c) { return c->LayerText_SetDrawingTextFormat(layer, format, commit); });
}

KESTRUM_API int ZPD_LayerText_SetShowBezier(CanvasHandle handle, int layer, bool show) {
    return Called(handle, [&](CPaintCanvas* c) { return c->LayerText_SetShowBezier(layer, show); });
}

KESTRUM_API int ZPD_LayerText_GetFont(CanvasHandle handle, int layer, char* dst, int* size, int* encoding) {
    return Asked(handle, [&](CPaintCanvas* c) {
        std::string path;
        // Set beforehand so that the caller gets an empty path and zeros, not indeterminate
        // numbers, if the canvas fills nothing in.
        int s = 0, e = 0;
        c->LayerText_GetFont(layer, path, s, e);
        CopyOutText(path, dst, ZPD_FONT_PATH_MAX);
        // Size and encoding are optional: a caller who wants only the path may pass null for
        // either.
        if (size != nullptr) *size = s;
        if (encoding != nullptr) *encoding = e;
        return int(ZPD_OK);
    });
}

// A text has no fixed bound as a font path has, so the caller states the buffer's size in max, and
// the result is CopyTextToBuffer's own and not a plain ZPD_OK.
KESTRUM_API int ZPD_LayerText_GetText(CanvasHandle handle, int layer, char* dst, int max) {
    return Asked(handle, [&](CPaintCanvas* c) { return CopyTextToBuffer(c->LayerText_GetText(layer), dst, max); });
}

KESTRUM_API DRAWING_TEXT_FORMAT ZPD_LayerText_GetDrawingTextFormat(CanvasHandle handle, int layer) {
    return Asked(handle, [&](CPaintCanvas* c) {
        DRAWING_TEXT_FORMAT out;
        // Cleared first because the canvas may answer with a null format; the caller then receives
        // a structure of zeros. Otherwise the format is copied out, and the caller never holds the
        // canvas's pointer.
        std::memset(&out, 0, sizeof(out));
        if (DRAWING_TEXT_FORMAT* format = c->LayerText_GetDrawingTextFormat(layer)) out = *format;
        return out;
    });
}

}  // extern "C"
