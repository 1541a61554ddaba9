// Exports of pixels, cells and export: importing pictures into layers, copying layers out,
// exporting the drawing, and single-cell access. Each reads the canvas from the handle and
// forwards; the ones that change a document switch the canvas to painting first.
#include "kestrum/kestrum.h"

#include "kestrum/ExportSupport.h"

using kestrum_exports::Asked;
using kestrum_exports::Called;
using kestrum_exports::Changing;
using kestrum_exports::Edit;

extern "C" {

KESTRUM_API int ZPD_LayerPaint_ImportImageData(CanvasHandle handle, int layer, const unsigned char* rgba, int width,
                                               int height, int x, int y) {
    // A refused picture changes nothing, not even a redo branch waiting after an undo.
    if (!CPaintCanvas::ImportPictureAcceptable(rgba, width, height, x, y)) return ZPD_ERR_BAD_ARGUMENT;
    return Edit(handle,
                [&](CPaintCanvas* c) { return c->LayerPaint_ImportImageData(layer, rgba, width, height, x, y); });
}

KESTRUM_API int ZPD_Layer_CopyToImageBuf(CanvasHandle handle, int layer, unsigned char* rgba, int* width, int* height) {
    // A read: the history stays as it is, redo branch included.
    return Asked(handle, [&](CPaintCanvas* c) { return c->Layer_CopyToImageBuf(layer, rgba, width, height); });
}

KESTRUM_API int ZPD_GetBoundRect(CanvasHandle handle, int layer, int* x, int* y, int* w, int* h) {
    return Asked(handle, [&](CPaintCanvas* canvas) {
        const bool known = layer == -1 || canvas->GetLayerFromLayerID(layer) != nullptr;
        const ZP_RECT r = known ? canvas->GetBoundRect(layer) : ZP_RECT{0, 0, 0, 0};
        if (x) *x = r.x;
        if (y) *y = r.y;
        if (w) *w = r.width;
        if (h) *h = r.height;
        return known ? ZPD_OK : ZPD_ERR_NO_LAYER;
    });
}

KESTRUM_API int ZPD_GetExprotImageCount(CanvasHandle handle, int* columns, int* rows, int tileWidth, int tileHeight) {
    return Asked(handle, [&](CPaintCanvas* canvas) {
        int c = 0, r = 0;
        const int result = canvas->GetExprotImageCount(c, r, tileWidth, tileHeight);
        if (columns) *columns = c;
        if (rows) *rows = r;
        return result;
    });
}

KESTRUM_API int ZPD_ExportToImageBuf(CanvasHandle handle, unsigned char* rgba, int column, int row, int* width,
                                     int* height, int tileWidth, int tileHeight) {
    return Called(handle, [&](CPaintCanvas* c) {
        return c->ExportToImageBuf(rgba, column, row, width, height, tileWidth, tileHeight);
    });
}

KESTRUM_API int ZPD_ExportAllToImageBuf(CanvasHandle handle, unsigned char* rgba, int* width, int* height) {
    return Called(handle, [&](CPaintCanvas* c) { return c->ExportAllToImageBuf(rgba, width, height); });
}

KESTRUM_API int ZPD_SetCellsColor(CanvasHandle handle, int layer, int cellX, int cellY, unsigned colour, int columns,
                                  int rows) {
    return Called(handle,
                  [&](CPaintCanvas* c) { return c->SetCellsColor(layer, cellX, cellY, colour, columns, rows); });
}

KESTRUM_API unsigned char* ZPD_Layer_GetCellBuffer(CanvasHandle handle, int layer, int cellX, int cellY, int flag) {
    return Called(handle, [&](CPaintCanvas* c) { return c->Layer_GetCellBuffer(layer, cellX, cellY, flag); });
}

KESTRUM_API int ZPD_Layer_UpdateCell(CanvasHandle handle, int layer, int cellX, int cellY, bool over) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_UpdateCell(layer, cellX, cellY, over); });
}

KESTRUM_API int ZPD_Layer_SaveCellInfo(CanvasHandle handle, int layer, int cellX, int cellY) {
    return Edit(handle, [&](CPaintCanvas* c) { return c->Layer_SaveCellInfo(layer, cellX, cellY); });
}

KESTRUM_API int ZPD_Layer_Add_ImageData(CanvasHandle handle, int order, const unsigned char* rgba, int width,
                                        int height, int x, int y) {
    // Switches to painting itself, before adding the layer and again before the import.
    return Changing(handle, [&](CPaintCanvas* canvas) {
        if (!canvas->CheckStoreWritable()) return int(ZPD_ERR_STORE_FAILED);
        const int result = canvas->Layer_Add_ImageData(order, rgba, width, height, x, y);
        canvas->CheckStoreWritable();
        return result;
    });
}

// Not exported: a rectangle of a layer (layer coordinates) into one buffer; 0.
int ZPD_PaintLayer_CopyToContinuousMemory(CanvasHandle handle, int layer, ZP_RECT rect, unsigned char* out) {
    return Called(handle, [&](CPaintCanvas* c) {
        c->PaintLayer_CopyToContinuousMemory(layer, rect, out);
        return int(ZPD_OK);
    });
}

}  // extern "C"
