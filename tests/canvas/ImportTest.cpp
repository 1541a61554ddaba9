// Importing pictures into layers as recorded strokes: what reaches the cells and the exported
// drawing, the events, undo and redo of the import and of a new image layer, and refused input.
#include "ImportTestUtil.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "BytesRead.h"

#include "kestrum/VirtualLayer.h"

using namespace canvas_test;
using namespace import_test;

TEST_F(ImportTest, ImportedPictureIsOneStrokeAndShowsInTheExportWhereItWasPlaced) {
    ASSERT_TRUE(PumpUntilIdle());
    const size_t before = Events().size();
    const int stroke = canvas()->GetStrokeID();
    // 64 x 64 at (0, 0): the first rows in memory are the picture's bottom, here blue; the top
    // half (canvas y 0-31) is red.
    std::vector<unsigned char> picture = Solid(64, 64, 255, 0, 0, 255);
    const std::vector<unsigned char> blue = Solid(64, 32, 0, 0, 255, 255);
    std::copy(blue.begin(), blue.end(), picture.begin());
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, picture.data(), 64, 64, 0, 0), 0);

    EXPECT_EQ(ClassesAfter(before),
              (std::vector<int>{EVENT_BEGIN_ONE_STROKE, EVENT_LAYER_IMPORT_IMAGE, EVENT_END_ONE_STROKE}));
    const std::vector<myeventinfo> events = Events();
    const myeventinfo& import = events[before + 1];
    EXPECT_EQ(std::vector<float>({import.Para1, import.Para2, import.Para3, import.Para4, import.Para5}),
              std::vector<float>({1, 64, 64, 0, 0}));
    for (size_t i = before; i < events.size(); ++i) EXPECT_EQ(events[i].StrokeID, stroke);
    EXPECT_EQ(events[before].Para1, 1.0f);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke + 1);

    const ZP_RECT view = canvas()->GetPos();
    int w = 0, h = 0;
    const std::vector<unsigned char> image = ExportAll(w, h);
    // One cell of margin around the bound (0, 0, 64, 64): canvas (-64, -64) to (192, 192).
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 256);
    const struct {
        int x, y;
        uint32_t expected;
    } probes[] = {
        {64, 64, kRed},    {127, 95, kRed},   {64, 96, kBlue},   {127, 127, kBlue},  {63, 63, kWhite},
        {128, 64, kWhite}, {64, 128, kWhite}, {10, 200, kWhite}, {250, 250, kWhite},
    };
    for (const auto& p : probes) EXPECT_EQ(At(image, w, p.x, p.y), p.expected) << p.x << ", " << p.y;

    // The export leaves the canvas where it was.
    const ZP_RECT after = canvas()->GetPos();
    EXPECT_TRUE(after.x == view.x && after.y == view.y && after.width == view.width && after.height == view.height);
    EXPECT_TRUE(PumpUntilIdle());
}

TEST_F(ImportTest, ImportBlendsPremultipliedOverStoredCellsAndCopiesIntoEmptyOnes) {
    const struct {
        bool existing;
        unsigned char d[4];  // the stored pixel, when there is one
        unsigned char s[4];  // the imported pixel
        unsigned char out[4];
    } cases[] = {
        {false, {0, 0, 0, 0}, {10, 20, 30, 128}, {10, 20, 30, 128}},
        {false, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {true, {0, 0, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {true, {0, 0, 255, 255}, {100, 0, 0, 128}, {100, 0, 126, 255}},
        {true, {0, 0, 128, 128}, {64, 0, 0, 128}, {64, 0, 63, 192}},
        {true, {0, 0, 255, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}},
        {true, {255, 255, 255, 255}, {250, 0, 0, 10}, {255, 244, 244, 255}},
    };
    int cellX = 0;
    for (const auto& c : cases) {
        const int x = cellX * 64;
        if (c.existing) {
            const std::vector<unsigned char> d = Solid(64, 64, c.d[0], c.d[1], c.d[2], c.d[3]);
            ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, d.data(), 64, 64, x, 0), 0);
        }
        const std::vector<unsigned char> s = Solid(64, 64, c.s[0], c.s[1], c.s[2], c.s[3]);
        ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, s.data(), 64, 64, x, 0), 0);
        const unsigned char* cell = ZPD_Layer_GetCellBuffer(handle, 1, cellX, 0, 1);
        ASSERT_NE(cell, nullptr);
        for (int p : {0, 777, 4095}) EXPECT_EQ(Rgba(cell + p * 4), Rgba(c.out)) << "case " << cellX << " pixel " << p;
        ++cellX;
    }
}

TEST_F(ImportTest, ImportIsUndoneAndRedoneExactly) {
    void* b = Brush();
    Stroke(b, 0x00FF00, 20, 20, 200, 200);
    const std::vector<unsigned char> painted = Shown();
    const std::vector<unsigned char> red = Solid(100, 90, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 100, 90, 40, 30), 0);
    const std::vector<unsigned char> imported = Shown();
    ASSERT_NE(imported, painted);

    // Through the history: the stroke's own events set the layer back and forth.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        EXPECT_EQ(Shown(), painted) << "round " << round;
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_EQ(Shown(), imported) << "round " << round;
    }
}

TEST_F(ImportTest, ImportIntoAnotherLayerIsStoredUnderItsOwnStrokeAndUndoneThroughItsEvent) {
    // Layer 1 is painted first, so that its own stroke number lies well behind the canvas's.
    void* b = Brush();
    Stroke(b, 0x00FF00, 20, 20, 60, 60);
    ASSERT_EQ(ZPD_Layer_Add(handle, 1), 2);
    Stroke(b, 0xFF0000, 150, 20, 200, 60);
    Stroke(b, 0xFF0000, 150, 100, 200, 160);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> before = Shown();
    const size_t n = Events().size();
    const int stroke = canvas()->GetStrokeID();

    const std::vector<unsigned char> blue = Solid(64, 64, 0, 0, 255, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, blue.data(), 64, 64, 64, 128), 0);
    const std::vector<myeventinfo> events = Events();
    ASSERT_EQ(ClassesAfter(n),
              (std::vector<int>{EVENT_BEGIN_ONE_STROKE, EVENT_LAYER_IMPORT_IMAGE, EVENT_END_ONE_STROKE}));
    // The stroke belongs to the active layer; the import names its target.
    EXPECT_EQ(events[n].Para1, 2.0f);
    EXPECT_EQ(events[n + 1].Para1, 1.0f);
    EXPECT_EQ(events[n + 2].Para1, 2.0f);
    canvas()->GetDatabase()->WaitFinfishSaving();
    EXPECT_EQ(canvas()->GetDatabase()->GetMaxStroke(1), stroke);
    const std::vector<unsigned char> after = Shown();
    ASSERT_NE(after, before);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);

    const myeventinfo import = events[n + 1];
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(canvas()->UndoImportEvent(import), 0);
    EXPECT_EQ(ZPD_Layer_GetCellBuffer(handle, 1, 1, 2, 1), nullptr);
    EXPECT_EQ(Shown(), before);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(canvas()->RedoImportEvent(import), 0);
    EXPECT_EQ(Shown(), after);
}

TEST_F(ImportTest, ImportWhileATextLayerIsActiveIsStillOneUndoableStroke) {
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> before = Shown();
    ASSERT_GT(ZPD_Layer_Add2(handle, 1, TEXT_LAYER), 0);
    ASSERT_EQ(ZPD_Layer_GetType(handle, ZPD_Layer_GetActive(handle)), TEXT_LAYER);
    const size_t n = Events().size();
    const int stroke = canvas()->GetStrokeID();
    const std::vector<unsigned char> red = Solid(64, 64, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 64, 64, 0, 0), 0);

    EXPECT_EQ(ClassesAfter(n),
              (std::vector<int>{EVENT_BEGIN_ONE_STROKE, EVENT_LAYER_IMPORT_IMAGE, EVENT_END_ONE_STROKE}));
    EXPECT_EQ(Events()[n].Para1, 1.0f);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke + 1);
    const std::vector<unsigned char> after = Shown();
    ASSERT_NE(after, before);
    // One undo takes the import back, and only it: the text layer stays.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
    EXPECT_EQ(ZPD_Layer_GetCellBuffer(handle, 1, 0, 0, 1), nullptr);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), after);
}

TEST_F(ImportTest, NewImageLayerHoldsThePictureAndIsUndoneAndRedone) {
    Brush();  // as a host does first: the log's first two events are never undone
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> before = Shown();
    const std::vector<qv_layer_info> rowsBefore = Rows();
    const struct {
        int w, h, x, y;
        ZP_RECT limit;
        std::vector<int> classes;
    } cases[] = {
        // Aligned to cells: the limit rectangle stays the picture's place.
        {128, 128, 64, 64, {64, 64, 128, 128}, {30, 42, 10, 80, 11}},
        // Not aligned: the stored cells outgrow it, and the limit becomes their bound.
        {100, 70, 10, 10, {0, 0, 128, 128}, {30, 42, 10, 80, 42, 11}},
    };
    std::vector<std::vector<unsigned char>> shown;
    for (const auto& c : cases) {
        const size_t n = Events().size();
        const std::vector<unsigned char> red = Solid(c.w, c.h, 255, 0, 0, 255);
        ASSERT_EQ(ZPD_Layer_Add_ImageData(handle, 1, red.data(), c.w, c.h, c.x, c.y), 0);
        const int id = ZPD_Layer_GetActive(handle);
        EXPECT_EQ(ZPD_Layer_GetType(handle, id), IMAGE_LAYER);
        EXPECT_EQ(ClassesAfter(n), c.classes);
        const ZP_RECT limit = canvas()->Layer_GetLimited(id);
        EXPECT_TRUE(limit.x == c.limit.x && limit.y == c.limit.y && limit.width == c.limit.width &&
                    limit.height == c.limit.height)
            << limit.x << " " << limit.y << " " << limit.width << " " << limit.height;
        shown.push_back(Shown());
        EXPECT_EQ(PixelAt(canvas()->GetCompositeTexture(), c.x + 5, c.y + 5), kRed);
    }
    ASSERT_NE(shown[0], before);

    // Each addition is two steps back: the import, then the limit rectangle with the layer.
    for (int i = 1; i >= 0; --i) {
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        EXPECT_EQ(Shown(), i == 0 ? before : shown[0]);
    }
    EXPECT_TRUE(SameRows(Rows(), rowsBefore));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_EQ(Shown(), shown[i]);
    }
}

TEST_F(ImportTest, RefusedPicturesRecordNothing) {
    Brush();
    ASSERT_GT(ZPD_Layer_Add2(handle, 1, TEXT_LAYER), 0);
    const int text = ZPD_Layer_GetActive(handle);
    ASSERT_TRUE(PumpUntilIdle());
    const size_t n = Events().size();
    const int stroke = canvas()->GetStrokeID();
    const int layers = ZPD_Layer_GetCount(handle);
    const std::vector<unsigned char> pixels = Solid(64, 64, 1, 2, 3, 4);
    const unsigned char* p = pixels.data();
    const struct {
        int layer;
        const unsigned char* rgba;
        int w, h, x, y, expected;
    } cases[] = {
        {1, nullptr, 64, 64, 0, 0, -1},     {1, p, 0, 64, 0, 0, -1},     {1, p, 64, -1, 0, 0, -1},
        {1, p, 1 << 30, 1 << 30, 0, 0, -1}, {1, p, 20000, 64, 0, 0, -1}, {1, p, 64, 64, INT_MAX - 10, 0, -1},
        {1, p, 64, 64, 0, INT_MIN, -1},     {77, p, 64, 64, 0, 0, -1},   {text, p, 64, 64, 0, 0, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZPD_LayerPaint_ImportImageData(handle, c.layer, c.rgba, c.w, c.h, c.x, c.y), c.expected)
            << c.layer << " " << c.w << " x " << c.h << " at " << c.x << ", " << c.y;
    EXPECT_EQ(ZPD_Layer_Add_ImageData(handle, 0, p, 1 << 20, 1 << 20, 0, 0), -1);
    EXPECT_EQ(ZPD_Layer_Add_ImageData(handle, 0, nullptr, 64, 64, 0, 0), -1);
    EXPECT_EQ(Events().size(), n);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), layers);

    // Nor does a refused picture end an undo: what was undone can still be redone.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(ZPD_Layer_GetCount(handle), layers - 1);
    EXPECT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, nullptr, 64, 64, 0, 0), -1);
    EXPECT_EQ(ZPD_Layer_Add_ImageData(handle, 1, p, 0, 64, 0, 0), -1);
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), layers);
}

TEST_F(ImportTest, CorruptOrHugeImageFilesAreRefusedBeforeAnythingIsImported) {
    // A PNG whose header (with a valid checksum) declares 100000 x 100000 pixels, and one cut
    // short after its signature.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const unsigned char ihdr[] = {'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};
    const unsigned char length[] = {0, 0, 0, 13};
    png.insert(png.end(), length, length + 4);
    png.insert(png.end(), ihdr, ihdr + sizeof ihdr);
    const uLong crc = crc32(0, ihdr, sizeof ihdr);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<unsigned char>(crc >> shift));
    const std::vector<std::vector<unsigned char>> files = {
        png, std::vector<unsigned char>(png.begin(), png.begin() + 12), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'}};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string file = dir.file("bad" + std::to_string(i) + ".png");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(files[i].data()), files[i].size());
        int w = -7, h = -7;
        EXPECT_EQ(ZPD_GetImageInfo(file.c_str(), false, &w, &h, nullptr, 0), -1) << "file " << i;
    }
    // A host that trusts the declared size anyway is refused by the import.
    const std::vector<unsigned char> pixels = Solid(8, 8, 0, 0, 0, 255);
    const size_t n = Events().size();
    EXPECT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, pixels.data(), 100000, 100000, 0, 0), -1);
    EXPECT_EQ(ZPD_Layer_Add_ImageData(handle, 1, pixels.data(), 100000, 100000, 0, 0), -1);
    EXPECT_EQ(Events().size(), n);
}

// A file of 3 GiB that takes no room on the disk, handed to every export that reads a file: each
// refuses it by its size before it reads anything of it (a reader that went up to the largest
// size it takes would read 1 GiB).
TEST_F(ImportTest, AnOversizedFileIsRefusedByEveryExportThatReadsAFileBeforeAnythingIsRead) {
    const std::string huge = dir.file("huge.png");
    std::ofstream(huge, std::ios::binary).close();
    std::filesystem::resize_file(huge, std::uintmax_t(3) << 30);
    const char* file = huge.c_str();
    const struct {
        const char* route;
        std::function<bool()> refuses;
    } routes[] = {
        {"ZPD_GetImageInfo, its size",
         [&] {
             int w = 0, h = 0;
             return ZPD_GetImageInfo(file, false, &w, &h, nullptr, 0) == -1;
         }},
        {"ZPD_GetImageInfo, its pixels",
         [&] {
             int w = 64, h = 64;
             std::vector<unsigned char> pixels(size_t(w) * h * 4);
             return ZPD_GetImageInfo(file, false, &w, &h, pixels.data(), 1) == -1;
         }},
        {"ZPD_SetBackground",
         [&] {
             char name[ZPD_BACKGROUND_NAME_MAX] = "";
             return ZPD_SetBackground(handle, file, false, false) == 0 && ZPD_GetBackground(handle, name) == 0 &&
                    std::string(name) == "null";
         }},
        {"ZPD_CreateBrush", [&] { return ZPD_CreateBrush(handle, file) == nullptr; }},
    };
    for (const auto& r : routes) {
        const unsigned long long before = pelorin_test::BytesReadByThisThread();
        ASSERT_GT(before, 0u) << "the kernel does not count what this thread reads";
        EXPECT_TRUE(r.refuses()) << r.route;
        EXPECT_LT(pelorin_test::BytesReadByThisThread() - before, pelorin_test::kIncidentalReadBytes) << r.route;
    }
}

// Pastes as the host makes them (a new layer above the active one, the picture at the view's
// centre) while the view is being moved: the layers made then show where the document holds
// their cells, after an undone paste as without one.
TEST_F(ImportTest, PastesMadeWhileTheViewMovesShowWhereTheDocumentHoldsThem) {
    const std::vector<unsigned char> picture = Solid(48, 40, 0, 160, 0, 255);
    auto paste = [&] {
        const ZP_RECT v = canvas()->GetPos();
        const int layer = ZPD_Layer_Add2(handle, ZPD_Layer_GetOrder(handle, ZPD_Layer_GetActive(handle)) + 1, 0);
        ASSERT_GE(layer, 0);
        ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, layer, picture.data(), 48, 40, v.x + v.width / 2 - 24,
                                                 v.y + v.height / 2 - 20),
                  0);
    };
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "after an undone paste" : "without an undo");
        OpenAnother(undone);
        ASSERT_GE(ZPD_Layer_Add_ImageData(handle, 1, picture.data(), 48, 40, 104, 108), 0);
        ASSERT_TRUE(PumpUntilIdle());
        if (undone) {
            paste();
            ASSERT_TRUE(PumpUntilIdle());
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        }
        // The view moves, and a paste comes before the refresh that follows a move.
        ZPD_MoivingToPos(handle, ZP_RECT{-80, 0, kSize, kSize});
        paste();
        ASSERT_TRUE(PumpUntilIdle());
        ZPD_MoivingToPos(handle, ZP_RECT{0, 0, kSize, kSize});
        paste();
        const std::vector<unsigned char> shown = Shown();
        Reopen();
        EXPECT_TRUE(Shown() == shown);
    }
}

// A layer made while the refresh of a moved view runs (the selection mask that the first edit
// makes) joins that refresh: the refresh comes to its end.
TEST_F(ImportTest, ALayerMadeWhileTheRefreshOfAMovedViewRunsJoinsItAndTheRefreshEnds) {
    ASSERT_EQ(ZPD_GetSelectionMaskID(handle), -1);
    ZPD_MoivingToPos(handle, ZP_RECT{-80, 0, kSize, kSize});
    ZPD_StartRefreshing(handle);
    ASSERT_EQ(ZPD_EnableSeletionLayerOperation(handle, false), 0);
    ASSERT_GE(ZPD_GetSelectionMaskID(handle), 0);
    EXPECT_TRUE(PumpUntilIdle());
}
