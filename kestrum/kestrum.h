// libkestrum: the paint-engine library's exported interface.
// Every export has C linkage and the prefix ZPD_; the canvas handle comes first.
#ifndef KESTRUM_KESTRUM_H
#define KESTRUM_KESTRUM_H

#if defined(KESTRUM_BUILDING)
#define KESTRUM_API __attribute__((visibility("default")))
#else
#define KESTRUM_API
#endif

// ---- geometry types and transforms -------------------------------------------------------
// ZP_RECT, qvpoint, QV_RECT, QVAffineTransform and the inline QV... transform helpers.
#include "kestrum/Geometry.h"

// ---- document store, canvas life and history -----------------------------------------------
#ifdef __cplusplus
extern "C" {
#endif

// A canvas handle: a heap block holding the canvas object, made by the open functions and freed
// by the close functions. The same block is the context plug-in instances pass back.
typedef struct CANVAS_HANDLE_BLOCK {
    void* canvas;
} CANVAS_HANDLE_BLOCK;
typedef CANVAS_HANDLE_BLOCK* CanvasHandle;

// Host refresh callback (kind, value); its result is ignored. Kind 1 (value 0) when a refresh
// has completed, kind 2 (value 2) when a layer's refresh has reached the display, both on the
// thread that called the library; kind 0 (value 2 or 100) from a layer's refresh thread, where
// the host must return promptly and must not call the library.
typedef int (*NOTIFY_REFRESH_CB)(int kind, int value);
// What each layer reports through: the canvas forwards (kind, value) to its host callback.
typedef int (*LAYER_NOTIFY_REFRESH_CB)(int layerID, int kind, int value, void* user);

// Status codes of the exports.
enum {
    ZPD_OK = 0,
    ZPD_ERR_NO_LAYER = -1,            // no such layer, or nothing to do
    ZPD_ERR_WRONG_LAYER_TYPE = -2,    // the layer has the wrong type for the operation
    ZPD_ERR_TEXT_LAYER = -3,          // a text layer, or a text with an empty bound rectangle
    ZPD_ERR_REDO_LAYER_MISSING = -10, // redo met a stroke whose layer no longer exists
    ZPD_ERR_UNDO_LAYER_MISSING = -32, // undo met a stroke whose layer no longer exists
    ZPD_ERR_NO_LAYER_ID = -1000       // the document gave no new layer id
};

// Opens or creates the document at path and builds its canvas, with the view rectangle in
// canvas pixels and the display size. Null (and a message on standard error) when the file
// cannot be opened as a document: not a database, truncated, a folder, not writable.
KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable2(const char* path, NOTIFY_REFRESH_CB callback,
                                                   int x, int y, int width, int height,
                                                   int displayWidth, int displayHeight);
// The same with a display of 1024 x 1024.
KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable(const char* path, NOTIFY_REFRESH_CB callback,
                                                  int x, int y, int width, int height);
// Writes what is pending, ends the canvas's threads, closes the document, frees the handle.
KESTRUM_API void ZPD_CloseDatabase(CanvasHandle handle);
// The display size given at opening; 0.
KESTRUM_API int ZPD_GetCanvasSize(CanvasHandle handle, int* width, int* height);

// The brush engine's tile callback: the 16384-byte buffer of cell (posX, posY) of a layer's
// cell cache (a CCellBufferCache*), loaded or created transparent; never null. readOnly 0
// marks the cell written at the cache's history point.
KESTRUM_API unsigned char* ZPD_GetTileMemory(void* cache, int posX, int posY, int readOnly);

#ifdef __cplusplus
}
#endif


// ---- brushes, brush package and colour helpers ---------------------------------------------
#ifdef __cplusplus
extern "C" {
#endif

// Opens the brush package archive for the whole process (one already open is closed first);
// brushes of every canvas are read from it. Non-null when the package is open; null for a null
// path or an archive that cannot be opened. The package password is read at this moment from
// $PELORIN_BRUSH_PASSWORD, else $XDG_CONFIG_HOME/pelorin/brush_password, else the build's value.
KESTRUM_API void* ZPD_Init(const char* packagePath);
// Closes the brush package; the result of closing it, 0 when none was open.
KESTRUM_API int ZPD_Exit(void);
// In-place colour conversions, channels 0 to 1, hue as a fraction of a full turn.
KESTRUM_API void ZPD_RGBtoHSVf(float* r, float* g, float* b);
KESTRUM_API void ZPD_HSVtoRGBf(float* h, float* s, float* v);

#ifdef __cplusplus
}
#endif

// ---- image filters, image decoding and serial texts ----------------------------------------
// VARIABLE_VALUE, UNI_VARIABLE, ENUM_IMAGE_ALGORITHM, _structAlgorithmItem, CImageFilterInfo.
#include "kestrum/kestrum_gl/ImageFilter.h"

#ifdef __cplusplus
extern "C" {
#endif

// Image size (rgba null) or decoded premultiplied RGBA pixels: see GetImageInfo in
// kestrum/kestrum_gl/ImageToBuffer.h. 0, or -1 when the image cannot be decoded.
KESTRUM_API int ZPD_GetImageInfo(const char* path, bool fromBundle, int* width, int* height,
                                 unsigned char* rgba, int flag);
// Where the host's resources are (shaders, brush package, images); null or "" selects the
// default, the folder "Resources" beside the running executable.
KESTRUM_API void KSSetResourceDirectory(const char* path);

// The filter table, by table index (0 .. count - 1).
KESTRUM_API int ZPD_GetSupportedCount(void);
KESTRUM_API int ZPD_GetAlgorithmSupportedCount(void);
// Copies the name (NUL-terminated, never longer than 31 bytes with the NUL) into dst; 0, or -1
// (dst "" when not null) for an index outside the table.
KESTRUM_API int ZPD_GetAlgorithmName(int index, char* dst);
// The number of parameters without the leading "opacity"; -1 for an index outside the table.
KESTRUM_API int ZPD_GetParamCount(int index);
KESTRUM_API int ZPD_GetAlgorithmParamCount(int index);
// Parameter paramIndex + 1 (paramIndex 0 is the first parameter after "opacity"); a record of
// zeros (empty name, kind 0) when either index is out of range.
KESTRUM_API UNI_VARIABLE ZPD_GetParamInfo(int index, int paramIndex);
KESTRUM_API UNI_VARIABLE ZPD_GetAlgorithmParamInfo(int index, int paramIndex);
// The id of the first algorithm named exactly name, its table index in *index; -1 (index
// untouched) when no algorithm has that name.
KESTRUM_API int ZPD_GetAlgorithmFromName(const char* name, int* index);

#ifdef __cplusplus
}
#endif

#endif  // KESTRUM_KESTRUM_H
