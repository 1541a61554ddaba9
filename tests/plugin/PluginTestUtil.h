// Shared helpers of the plugin tests: the built module loaded the way the host loads it, a GL
// test with a canvas opened through the library's exports and the module registered on it,
// the shapes the option defaults give, a layer's pixels read back cell by cell, and a closed
// document's event log read with SQLite.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "ShapeEvent.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"

namespace plugin_test {

constexpr const char kModulePath[] = PELORIN_PLUGIN_DIR "/PelorinPlugin_DrawGraphic/PelorinPlugin_DrawGraphic.so";

typedef QV_PLUGIN_MODULE* (*GetPluginFn)(void);
typedef void (*DeletePluginFn)(QV_PLUGIN_MODULE*);

// A module file opened with dlopen and its two exports; closed again when the object dies.
struct LoadedModule {
    void* library = nullptr;
    GetPluginFn getPlugin = nullptr;
    DeletePluginFn deletePlugin = nullptr;

    explicit LoadedModule(const std::string& path) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        getPlugin = reinterpret_cast<GetPluginFn>(dlsym(library, "GetPlugin"));
        deletePlugin = reinterpret_cast<DeletePluginFn>(dlsym(library, "DeletePlugin"));
    }
    ~LoadedModule() {
        if (library != nullptr) dlclose(library);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool ok() const { return library != nullptr && getPlugin != nullptr && deletePlugin != nullptr; }
};

// The module the application ships, loaded once for the whole test program.
inline LoadedModule& ShippedModule() {
    static LoadedModule module(kModulePath);
    return module;
}

// The colours and sizes the option panels start with: edge green, fill red, filled, edge width
// 2, line width 5, corner radius 5, edge count 5.
inline GRAPHIC_STRUCT DefaultGraphic(int kind) {
    GRAPHIC_STRUCT g{};
    g.kind = kind;
    g.edgeColor = GRAPHIC_COLOR{0, 255, 0, 255};
    g.fillColor = GRAPHIC_COLOR{255, 0, 0, 255};
    g.bFill = true;
    g.fEdgeWidth = 2.0f;
    g.fLineWidth = 5.0f;
    g.fCornerRadius = 5.0f;
    g.nEdgeCount = 5;
    return g;
}

inline DrawGraphicShape Shape(const GRAPHIC_STRUCT& g, float a, float b, float c, float d) {
    return DrawGraphicShape{g, {a, b, c, d}};
}

inline uint32_t Rgba(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixel (x, y) of the drawing space in a buffer whose lower-left pixel is origin, as
// 0xRRGGBBAA; 0 outside the buffer.
inline uint32_t BufferPixel(const IMAGE_BUFFER& buffer, CGPoint origin, int x, int y) {
    const int col = x - int(origin.x), row = buffer.height - 1 - (y - int(origin.y));
    if (col < 0 || col >= buffer.width || row < 0 || row >= buffer.height) return 0;
    return Rgba(buffer.pixels.get() + (size_t(row) * size_t(buffer.width) + size_t(col)) * 4);
}

// One row of a document's event log.
struct LoggedEvent {
    int index;
    int eventClass;
    float para[9];
    std::string fileName;
    std::string fileNameFrom;
};

// The log of a closed document, in index order.
inline std::vector<LoggedEvent> ReadEventLog(const std::string& path) {
    std::vector<LoggedEvent> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT EventIndex, EventClass, Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8, Para9, "
                      "FileName, FileNameFrom FROM EventDataInfo ORDER BY EventIndex";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            LoggedEvent ev{};
            ev.index = sqlite3_column_int(st, 0);
            ev.eventClass = sqlite3_column_int(st, 1);
            for (int i = 0; i < 9; ++i) ev.para[i] = float(sqlite3_column_double(st, 2 + i));
            const unsigned char* name = sqlite3_column_text(st, 11);
            const unsigned char* from = sqlite3_column_text(st, 12);
            ev.fileName = name ? reinterpret_cast<const char*>(name) : "";
            ev.fileNameFrom = from ? reinterpret_cast<const char*>(from) : "";
            out.push_back(ev);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

inline std::vector<LoggedEvent> EventsOfClass(const std::vector<LoggedEvent>& log, int eventClass) {
    std::vector<LoggedEvent> out;
    for (const LoggedEvent& ev : log)
        if (ev.eventClass == eventClass) out.push_back(ev);
    return out;
}

// RGBA pixels of the rectangle (x, y, w, h) of a layer, in its own coordinates, rows from the
// largest y down (the order of a shape buffer). Cells are read without changing anything: a
// cell with no stored version reads as transparent.
inline std::vector<unsigned char> LayerPixels(CanvasHandle handle, int layer, int x, int y, int w, int h) {
    std::vector<unsigned char> out(size_t(w) * size_t(h) * 4, 0);
    auto floorDiv = [](int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
    for (int cy = floorDiv(y); cy <= floorDiv(y + h - 1); ++cy) {
        for (int cx = floorDiv(x); cx <= floorDiv(x + w - 1); ++cx) {
            const unsigned char* cell = ZPD_Layer_GetCellBuffer(handle, layer, cx, cy, 1);
            if (cell == nullptr) continue;
            for (int j = 0; j < 64; ++j) {
                const int py = cy * 64 + j;
                if (py < y || py >= y + h) continue;
                for (int i = 0; i < 64; ++i) {
                    const int px = cx * 64 + i;
                    if (px < x || px >= x + w) continue;
                    const size_t row = size_t(y + h - 1 - py), col = size_t(px - x);
                    const unsigned char* s = cell + (j * 64 + i) * 4;
                    std::copy(s, s + 4, out.begin() + long((row * size_t(w) + col) * 4));
                }
            }
        }
    }
    return out;
}

inline std::vector<unsigned char> LayerPixels(CanvasHandle handle, int layer, const GRAPHIC_BUFFER_PLACE& r) {
    return LayerPixels(handle, layer, r.x, r.y, r.width, r.height);
}

// Whether two RGBA images of one size are equal, saying how many pixels differ and where the
// first one is when they are not.
inline ::testing::AssertionResult SamePixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::equal(a.begin() + long(i), a.begin() + long(i + 4), b.begin() + long(i))) continue;
        if (differing++ == 0) first = i / 4;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at index " << first << ": "
                                         << std::hex << Rgba(&a[first * 4]) << " against " << Rgba(&b[first * 4]);
}

inline size_t InkedPixels(const std::vector<unsigned char>& rgba) {
    size_t n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0;
    return n;
}

// The pixels a shape rasterises to, with its place.
inline std::vector<unsigned char> RasterisedPixels(const DrawGraphicShape& shape, GRAPHIC_BUFFER_PLACE* place) {
    IMAGE_BUFFER buffer;
    CGPoint origin{};
    EXPECT_EQ(DrawGraphicRasterise(shape, buffer, origin), GRAPHIC_BUFFER_OK);
    *place = GRAPHIC_BUFFER_PLACE{int(origin.x), int(origin.y), buffer.width, buffer.height};
    if (!buffer.pixels) return {};
    return std::vector<unsigned char>(buffer.pixels.get(),
                                      buffer.pixels.get() + size_t(buffer.width) * size_t(buffer.height) * 4);
}

// A GL test with a canvas on a new document (one paint layer, the view 0, 0, 256 x 256) and
// the shipped module registered on it, as the application's canvas view registers its plug-ins
// (not run: the shape tool has not been chosen).
class ShapeCanvasTest : public pelorin_test::GLTest {
protected:
    static constexpr int kSize = 256;

    void SetUp() override {
        GLTest::SetUp();
        KSSetResourceDirectory(PELORIN_RESOURCE_DIR);
        ASSERT_NE(ZPD_Init(PELORIN_RESOURCE_DIR "/brush.dat"), nullptr);
        ASSERT_TRUE(ShippedModule().ok()) << dlerror();
        module = ShippedModule().getPlugin();
        ASSERT_NE(module, nullptr);
        path = dir.file("doc.qvdb");
        Open(path);
    }
    void TearDown() override {
        Close();
        if (module != nullptr) ShippedModule().deletePlugin(module);
        module = nullptr;
        ZPD_Exit();
    }

    // Opens a document the way the application's canvas view does: the default brush is made
    // at once (so the document's history starts with its first layer and a brush), and the
    // plug-ins are registered.
    void Open(const std::string& document) {
        handle = ZPD_OpenDatabaseAndTable2(document.c_str(), nullptr, 0, 0, kSize, kSize, kSize, kSize);
        ASSERT_NE(handle, nullptr);
        Frame(handle);
        brush = ZPD_CreateBrushFromPackage(handle, "brush_1.bru");
        ASSERT_NE(brush, nullptr);
        ZPD_RegisterPlugin(handle, module, nullptr);
        layer = ZPD_Layer_GetActive(handle);
    }
    void Close() {
        if (handle == nullptr) return;
        ZPD_UnregisterPlugin(handle, kDrawGraphicName);
        ZPD_DestroyBursh(handle, brush);
        ZPD_CloseDatabase(handle);
        handle = nullptr;
        brush = nullptr;
    }

    // The values a host hands in before it draws, and a refresh pumped to its end.
    static void Frame(CanvasHandle h) {
        float m[16] = {2.0f / kSize, 0, 0, 0, 0, 2.0f / kSize, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(h, kind, m);
        ZPD_Set_ViewWindowSize(h, kSize, kSize);
    }
    static void Settle(CanvasHandle h) {
        Frame(h);
        ZPD_WaitRefreshed2(h);
    }

    static std::vector<unsigned char> Rasterised(const DrawGraphicShape& shape, GRAPHIC_BUFFER_PLACE* place) {
        return RasterisedPixels(shape, place);
    }

    pelorin_test::TempDir dir;
    std::string path;
    QV_PLUGIN_MODULE* module = nullptr;
    CanvasHandle handle = nullptr;
    void* brush = nullptr;
    int layer = -1;
};

}  // namespace plugin_test
