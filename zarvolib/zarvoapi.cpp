/*
 * Puts a function layer that tolerates null arguments over the brush engine, joining canvases with
 * their tile surfaces, brushes, and one brush package shared by the whole process. A caller binds
 * a tile source, sends points through ZP_StrokeTo, which paints inside the surface's atomic
 * section, then reads the changed cells by index and clears them. Creating brushes, setting
 * parameters and painting points on a canvas also append lines to its bounded history, which can
 * be saved as text or stored in and restored from a gzip record.
 */
#include "zarvolib/zarvoapi.h"

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>
#include <ctime>
#include <locale.h>

#include "kestrum/common/Check.h"
#include "kestrum/kestrum.h"
#include "zarvolib/BrushFileParse.h"
#include "zarvolib/brush.h"
#include "zarvolib/gziphelper.h"
#include "zarvolib/tiledsurface.h"

namespace {

unzFile s_ufBrushPackage = nullptr;

// Formats in the C locale whatever the process locale is: the log is written to files.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tries a stack buffer first and repeats the formatting in a string of the exact size when the
// text is longer: 1023 characters fit with their terminating zero, 1024 take the second pass. A
// formatting error gives an empty string.
std::string FormatC(const char* format, ...) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale switches the calling thread alone, so other threads keep their decimal separator.
    // If the C locale could not be made, the current one is used.
    locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
    char buf[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof(buf)) {
        out.assign(buf, static_cast<size_t>(n));
    } else if (n >= 0) {
        out.resize(static_cast<size_t>(n) + 1);
        va_start(args, format);
        vsnprintf(&out[0], out.size(), format, args);
        va_end(args);
        out.resize(static_cast<size_t>(n));
    }
    if (cLocale) uselocale(previous);
    return out;
}

// Appends first and trims from the front, so the 4097th line pushes out the oldest and every
// remaining index moves down by one.
void AddHistory(PAINT_CANVAS* canvas, std::string line, bool print) {
    if (print) {
        KS_TRACE("%s", line.c_str());
        fflush(stdout);
    }
    canvas->HistoryRecord.push_back(std::move(line));
    while (canvas->HistoryRecord.size() > PAINT_CANVAS_HISTORY_MAX) canvas->HistoryRecord.pop_front();
}

}  // namespace

// ---- package and colour ------------------------------------------------------------------------

unzFile ZP_Init(const char* packagePath) {
    // A null path leaves the open package as it is; with any other path the old one is closed
    // first, even if the new one then fails to open.
    if (!packagePath) return nullptr;
    if (s_ufBrushPackage) {
        unzClose(s_ufBrushPackage);
        s_ufBrushPackage = nullptr;
    }
    SetBrushPackagePassword(BrushPackagePassword());
    s_ufBrushPackage = unzOpen64(packagePath);
    return s_ufBrushPackage;
}

int ZP_Exit() {
    if (!s_ufBrushPackage) return 0;
    int res = unzClose(s_ufBrushPackage);
    s_ufBrushPackage = nullptr;
    return res;
}

void ZP_RGBtoHSVf(float* r, float* g, float* b) {
    if (r && g && b) rgb_to_hsv_float(r, g, b);
}

void ZP_HSVtoRGBf(float* h, float* s, float* v) {
    if (h && s && v) hsv_to_rgb_float(h, s, v);
}

// ---- canvas ------------------------------------------------------------------------------------

PAINT_CANVAS* ZP_CreateCanvas() {
    PAINT_CANVAS* canvas = new PAINT_CANVAS;
    canvas->id = static_cast<unsigned int>(time(nullptr));
    canvas->surface = new TiledSurface();
    AddHistory(canvas, FormatC("CreateCanvas = %u\n\r", canvas->id), true);
    return canvas;
}

void ZP_DestroyCanvas(PAINT_CANVAS* canvas) {
    if (!canvas) return;
    AddHistory(canvas, FormatC("DestroyCanvas = %u\n\r", canvas->id), true);
    // The canvas owns its surface through a plain pointer, so the surface has to be deleted before
    // the struct.
    delete canvas->surface;
    delete canvas;
}

void ZP_SetContext(PAINT_CANVAS* canvas, void* tileSource) {
    // Setting the source also forgets the memorised tiles, so no buffer of the previous source is
    // painted into.
    if (canvas) canvas->surface->SetTileSource(tileSource);
}

void ZP_BeginOneStroke(PAINT_CANVAS* canvas) {
    if (canvas) canvas->surface->ClearStrokeDirty();
}

// Read the stroke's cells before this call, which empties their list; the all-dirty list stays
// until ZP_ClearDirty.
void ZP_EndOneStroke(PAINT_CANVAS* canvas) {
    if (canvas) canvas->surface->ClearStrokeDirty();
}

int ZP_GetDirtyCellCount(PAINT_CANVAS* canvas) { return canvas ? canvas->surface->GetDirtyCount() : 0; }

unsigned char* ZP_GetDirtyCellInfo(PAINT_CANVAS* canvas, int index, int* cellX, int* cellY) {
    return canvas ? canvas->surface->GetDirtyInfo(index, cellX, cellY) : nullptr;
}

void ZP_ClearDirty(PAINT_CANVAS* canvas) {
    if (canvas) canvas->surface->ClearDirty();
}

int ZP_GetStrokeDirtyCellCount(PAINT_CANVAS* canvas) { return canvas ? canvas->surface->GetStrokeDirtyCount() : 0; }

unsigned char* ZP_GetStrokeDirtyCellInfo(PAINT_CANVAS* canvas, int index, int* cellX, int* cellY) {
    return canvas ? canvas->surface->GetStrokeDirtyInfo(index, cellX, cellY) : nullptr;
}

// ---- brush -------------------------------------------------------------------------------------

Brush* ZP_CreateBrush(PAINT_CANVAS* canvas, const char* path) {
    if (!path) return nullptr;
    Brush* brush = new Brush();
    if (LoadBrushSetting(path, brush) != 0) {
        delete brush;
        return nullptr;
    }
    if (canvas) AddHistory(canvas, FormatC("CreateBrush canvas = %u, file = %s\n\r", canvas->id, path), true);
    return brush;
}

Brush* ZP_CreateBrushFromPackage(PAINT_CANVAS* canvas, const char* entry) {
    if (!s_ufBrushPackage || !entry) return nullptr;
    Brush* brush = new Brush();
    if (LoadBrushSettingFromPackage(s_ufBrushPackage, entry, brush) != 0) {
        delete brush;
        return nullptr;
    }
    if (canvas) AddHistory(canvas, FormatC("CreateBrush canvas = %u, file = %s\n\r", canvas->id, entry), true);
    return brush;
}

void ZP_SetBrushParam(PAINT_CANVAS* canvas, Brush* brush, int setting, float value) {
    if (!brush || setting < 0 || setting >= BRUSH_SETTINGS_COUNT) return;
    brush->set_base_value(setting, value);
    if (canvas)
        AddHistory(canvas,
                   FormatC("SetBrushParam canvas = %u, nItem = %d, fValue= %f \n\r", canvas->id, setting,
                           static_cast<double>(value)),
                   true);
}

float ZP_GetBrushParam(PAINT_CANVAS*, Brush* brush, int setting) {
    return brush ? brush->get_base_value(setting) : 0.0f;
}

void ZP_DestroyBursh(PAINT_CANVAS*, Brush* brush) { delete brush; }

void ZP_BeginBrushStroke(Brush* brush) {
    if (brush) brush->begin_stroke();
}

// Paints one input point. color holds red in the low byte, then green and blue: 0x0000FF gives r =
// 1, g = b = 0. The brush takes its colour as HSV, so the colour is converted first, and it stays
// in the base values after the call.
void ZP_StrokeTo(PAINT_CANVAS* canvas, Brush* brush, unsigned int color, int x, int y, float pressure, float interval) {
    if (!canvas || !brush) return;
    float r = static_cast<float>(color & 0xffu) / 255.0f;
    float g = static_cast<float>((color >> 8) & 0xffu) / 255.0f;
    float b = static_cast<float>((color >> 16) & 0xffu) / 255.0f;
    rgb_to_hsv_float(&r, &g, &b);
    brush->set_base_value(BRUSH_COLOR_H, r);
    brush->set_base_value(BRUSH_COLOR_S, g);
    brush->set_base_value(BRUSH_COLOR_V, b);

    TiledSurface* surface = canvas->surface;
    surface->begin_atomic();
    // A negative interval ends the stroke; x, y and pressure then reach only the log.
    if (interval < 0.0f)
        brush->endstroke(surface);
    else
        brush->stroketo(surface, static_cast<float>(x), static_cast<float>(y), pressure, static_cast<double>(interval));
    surface->end_atomic();

    AddHistory(canvas,
               FormatC("StrokeTo canvas = %u, color=%u, x= %d, y= %d, pressure = %f, interval=%f\n\r", canvas->id,
                       color, x, y, static_cast<double>(pressure), static_cast<double>(interval)),
               false);
}

void ZP_DrawStrokeTail(PAINT_CANVAS* canvas, Brush* brush) {
    if (!canvas || !brush) return;
    TiledSurface* surface = canvas->surface;
    surface->BeginProvisional();
    brush->draw_tail(surface);
    // Without this, the next ZP_StrokeTo would paint into the copies rather than the layer's
    // cells.
    surface->EndProvisional();
}

int ZP_GetProvisionalCellCount(PAINT_CANVAS* canvas) { return canvas ? canvas->surface->GetProvisionalCount() : 0; }

unsigned char* ZP_GetProvisionalCellInfo(PAINT_CANVAS* canvas, int index, int* cellX, int* cellY) {
    return canvas ? canvas->surface->GetProvisionalInfo(index, cellX, cellY) : nullptr;
}

// ---- history log -------------------------------------------------------------------------------

void ZP_AddEventForSetBackGround(PAINT_CANVAS* canvas, const char* path) {
    if (!canvas) return;
    AddHistory(canvas, FormatC("SetBackGround canvas = %u file = %s\n\r", canvas->id, path ? path : ""), true);
}

int ZP_GetEventCount(PAINT_CANVAS* canvas) { return canvas ? static_cast<int>(canvas->HistoryRecord.size()) : 0; }

int ZP_GetEvent(PAINT_CANVAS* canvas, int index, char* dest, size_t destSize) {
    if (!canvas || !dest || index < 0 || static_cast<size_t>(index) >= canvas->HistoryRecord.size()) return -1;
    const std::string& line = canvas->HistoryRecord[static_cast<size_t>(index)];
    if (line.size() + 1 > destSize) return -1;
    memcpy(dest, line.c_str(), line.size() + 1);
    return 0;
}

int ZP_SaveEvents(PAINT_CANVAS* canvas, const char* path) {
    if (!canvas || !path) return -1;
    FILE* f = fopen(path, "w");
    if (!f) return -1;
    bool ok = true;
    for (const std::string& line : canvas->HistoryRecord)
        ok = ok && fwrite(line.data(), 1, line.size(), f) == line.size();
    // fclose stands first so that the file is closed even after a failed write; it also flushes,
    // so a full disk may show only here.
    ok = (fclose(f) == 0) && ok;
    return ok ? 0 : -1;
}

namespace {

// Low byte first on any machine: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Each byte is widened before shifting, since an int shifted by 24 overflows for bytes from 128
// up.
uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// Builds the payload in memory and fills in its first 8 bytes last, when the totals are known. A
// log holding just "ab" gives 8 + 4 + 2 + 1 = 15 bytes: total 15, count 1, stored length 3.
int SaveEvents(PAINT_CANVAS* canvas, FILE* file) {
    if (!canvas || !file) return -1;
    // Payload: total size, line count, then per line its length plus one, the bytes and a zero.
    std::vector<unsigned char> payload(8);
    for (const std::string& line : canvas->HistoryRecord) {
        PutU32(payload, static_cast<uint32_t>(line.size() + 1));
        payload.insert(payload.end(), line.begin(), line.end());
        payload.push_back(0);
    }
    const uint32_t total = static_cast<uint32_t>(payload.size());
    const uint32_t count = static_cast<uint32_t>(canvas->HistoryRecord.size());
    for (int i = 0; i < 4; i++) {
        payload[i] = static_cast<unsigned char>(total >> (8 * i));
        payload[4 + i] = static_cast<unsigned char>(count >> (8 * i));
    }
    CA2GZIPT<10, -1, 0> gz(payload.data(), payload.size());
    if (!gz.ok) return -1;
    std::vector<unsigned char> head;
    // The length in front tells the reader where the member ends, so other data may follow in the
    // same file.
    PutU32(head, static_cast<uint32_t>(gz.size()));
    if (fwrite(head.data(), 1, 4, file) != 4 || fwrite(gz.data(), 1, gz.size(), file) != gz.size()) return -1;
    return 0;
}

// Parses the lines into a separate list and touches the log only once all checks have passed. They
// are added to the lines already there, under the same limit.
int GetEventsFromFile(PAINT_CANVAS* canvas, FILE* file) {
    if (!canvas || !file) return -1;
    unsigned char head[4];
    if (fread(head, 1, 4, file) != 4) return -1;
    const uint32_t length = GetU32(head);
    // The length comes from the file, so it is bounded before memory is allocated for it.
    if (length == 0 || length > CGZIP2AT<>::kMaxOutput) return -1;
    std::vector<unsigned char> member(length);
    if (fread(member.data(), 1, length, file) != length) return -1;
    CGZIP2AT<1024> text(member.data(), member.size());
    if (!text.ok || text.size() < 8) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.psz());
    const size_t size = text.size();
    if (GetU32(p) != size) return -1;
    const uint32_t count = GetU32(p + 4);
    std::vector<std::string> lines;
    size_t pos = 8;
    for (uint32_t i = 0; i < count; i++) {
        if (pos + 4 > size) return -1;
        const uint32_t stored = GetU32(p + pos);
        pos += 4;
        // pos never exceeds size here, so the subtraction cannot wrap. For the 15-byte payload of
        // a log holding "ab", pos is 12 and the stored length of 3 just fits.
        if (stored == 0 || stored > size - pos) return -1;
        const char* line = reinterpret_cast<const char*>(p + pos);
        // The only zero must be the last byte: stored 3 with "ab" and a zero passes, while an
        // earlier zero or none at all is refused.
        if (strnlen(line, stored) + 1 != stored) return -1;
        lines.emplace_back(line, stored - 1);
        pos += stored;
    }
    for (std::string& line : lines) AddHistory(canvas, std::move(line), false);
    return 0;
}

// ---- exports -----------------------------------------------------------------------------------

extern "C" {

// The handle goes out as an opaque pointer and is closed by the next ZPD_Init with a path or by
// ZPD_Exit.
KESTRUM_API void* ZPD_Init(const char* packagePath) { return ZP_Init(packagePath); }

KESTRUM_API int ZPD_Exit(void) { return ZP_Exit(); }

KESTRUM_API void ZPD_RGBtoHSVf(float* r, float* g, float* b) { ZP_RGBtoHSVf(r, g, b); }

KESTRUM_API void ZPD_HSVtoRGBf(float* h, float* s, float* v) { ZP_HSVtoRGBf(h, s, v); }

}  // extern "C"
