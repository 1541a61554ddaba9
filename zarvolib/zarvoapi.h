// The brush engine as the rest of the library uses it: brush canvases (one per paint layer),
// brushes, input points and the cells a stroke changed.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include <minizip/unzip.h>

class Brush;
class TiledSurface;

struct PAINT_CANVAS {
    unsigned int id;
    // The history log. It keeps the most recent PAINT_CANVAS_HISTORY_MAX lines.
    std::deque<std::string> HistoryRecord;
    TiledSurface* surface;
};

// Lines of the history log kept per canvas; older lines are dropped.
constexpr size_t PAINT_CANVAS_HISTORY_MAX = 4096;

// Package and colour.
unzFile ZP_Init(const char* packagePath);
int ZP_Exit();
void ZP_RGBtoHSVf(float* r, float* g, float* b);
void ZP_HSVtoRGBf(float* h, float* s, float* v);

// Canvas.
PAINT_CANVAS* ZP_CreateCanvas();
void ZP_DestroyCanvas(PAINT_CANVAS* canvas);
void ZP_SetContext(PAINT_CANVAS* canvas, void* tileSource);
void ZP_BeginOneStroke(PAINT_CANVAS* canvas);
void ZP_EndOneStroke(PAINT_CANVAS* canvas);
int ZP_GetDirtyCellCount(PAINT_CANVAS* canvas);
unsigned char* ZP_GetDirtyCellInfo(PAINT_CANVAS* canvas, int index, int* cellX, int* cellY);
void ZP_ClearDirty(PAINT_CANVAS* canvas);
int ZP_GetStrokeDirtyCellCount(PAINT_CANVAS* canvas);
unsigned char* ZP_GetStrokeDirtyCellInfo(PAINT_CANVAS* canvas, int index, int* cellX, int* cellY);

// Brush.
Brush* ZP_CreateBrush(PAINT_CANVAS* canvas, const char* path);
Brush* ZP_CreateBrushFromPackage(PAINT_CANVAS* canvas, const char* entry);
void ZP_SetBrushParam(PAINT_CANVAS* canvas, Brush* brush, int setting, float value);
float ZP_GetBrushParam(PAINT_CANVAS* canvas, Brush* brush, int setting);
void ZP_DestroyBursh(PAINT_CANVAS* canvas, Brush* brush);
void ZP_StrokeTo(PAINT_CANVAS* canvas, Brush* brush, unsigned int color, int x, int y, float pressure, float interval);
// The brush starts a stroke of the canvas from its initial state (Brush::begin_stroke).
void ZP_BeginBrushStroke(Brush* brush);
// For display only: what ending the stroke now would add (a point the smoothing still holds),
// drawn into copies of the canvas's cells; the stroke, its cells and its dirty cells stay as
// they are. The copies, until the next call: ZP_GetProvisionalCellCount and ..Info.
void ZP_DrawStrokeTail(PAINT_CANVAS* canvas, Brush* brush);
int ZP_GetProvisionalCellCount(PAINT_CANVAS* canvas);
unsigned char* ZP_GetProvisionalCellInfo(PAINT_CANVAS* canvas, int index, int* cellX, int* cellY);

// History log.
void ZP_AddEventForSetBackGround(PAINT_CANVAS* canvas, const char* path);
int ZP_GetEventCount(PAINT_CANVAS* canvas);
// Copies line index with its terminating zero into dest (size destSize); -1 for an index
// outside the log or a line that does not fit.
int ZP_GetEvent(PAINT_CANVAS* canvas, int index, char* dest, size_t destSize);
int ZP_SaveEvents(PAINT_CANVAS* canvas, const char* path);

// The history log in compressed form: a 32-bit little-endian length, then one gzip member
// holding the lines. 0, or -1 when the file cannot be written or read back whole and intact
// (the log is then unchanged).
int SaveEvents(PAINT_CANVAS* canvas, FILE* file);
int GetEventsFromFile(PAINT_CANVAS* canvas, FILE* file);
