// Strokes painted through the exports on a disk that fills: after the drawing is opened again,
// every stroke its file holds has all the cells it has when the same strokes are painted on a
// disk with room, and its end event; every other stroke is absent.
//
// A child process of this program paints (SmallDisk.h: a small file system of its own, or a
// file-size limit where it may not mount) until the document can no longer be written, opens it
// again on the same disk and copies the file out; another child paints the same strokes with
// room. This process compares the files. The disk fills at a few points, each in a child.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "PaintingOnAFullDisk.h"
#include "SelfAsChild.h"
#include "SmallDisk.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPaintVariable = "PELORIN_TEST_PAINT_UNTIL_THE_DISK_IS_FULL";
const int kMostStrokes = 16;

// In the child, "<folder> <bytes>": paints strokes into <folder>/disk/d.qvdb, on a small disk of
// that many bytes over <folder>/disk (0: as the folder is, with room) until the document can no
// longer be written or every stroke is painted, opens it again there and copies it to
// <folder>/out.qvdb. Prints the strokes begun and whether the document could no longer be
// written (1 or 0).
void PaintUntilTheDiskIsFull(const char* value) {
    std::istringstream in(value);
    std::string folder;
    unsigned long long bytes = 0;
    in >> folder >> bytes;
    std::unique_ptr<pelorin_test::SmallDisk> disk;
    if (bytes > 0) disk.reset(new pelorin_test::SmallDisk(folder + "/disk", bytes));
    pelorin_test::HeadlessGL gl;
    if (!StartChildLibrary(gl)) return;
    const std::string path = folder + "/disk/d.qvdb";
    CanvasHandle handle = OpenChildCanvas(path);
    if (handle == nullptr) return;
    void* brush = ZPD_CreateBrushFromPackage(handle, "brush_1.bru");
    // Halfway through each stroke the host reads the layer's pixels, as a live preview of it would.
    std::vector<unsigned char> preview(size_t(kChildSide) * kChildSide * 4);
    const auto readPreview = [&] {
        int width = kChildSide, height = kChildSide;
        ZPD_Layer_CopyToImageBuf(handle, ZPD_Layer_GetActive(handle), preview.data(), &width, &height);
    };
    int painted = 0;
    while (painted < kMostStrokes && ZPD_GetStoreState(handle) == ZPD_STORE_WRITABLE)
        PaintNumberedStroke(handle, brush, ++painted, readPreview);
    static_cast<CPaintCanvas*>(handle->canvas)->GetDatabase()->WaitFinfishSaving();
    const bool failed = ZPD_GetStoreState(handle) != ZPD_STORE_WRITABLE;
    ZPD_DestroyBursh(handle, brush);
    ZPD_CloseDatabase(handle);
    handle = OpenChildCanvas(path);
    if (handle != nullptr) ZPD_CloseDatabase(handle);
    ZPD_Exit();
    if (disk != nullptr) disk->giveRoomBack();
    std::error_code error;
    fs::copy_file(path, folder + "/out.qvdb", error);
    std::printf("%d %d\n", painted, failed ? 1 : 0);
    std::fflush(stdout);
}

class PaintingChild : public ::testing::Environment {
public:
    void SetUp() override { pelorin_test::RunJobWhenChild(kPaintVariable, PaintUntilTheDiskIsFull); }
};
const ::testing::Environment* const s_child = ::testing::AddGlobalTestEnvironment(new PaintingChild);

struct Painting {
    int painted = 0;
    bool failed = false;
    std::string file;
};

// Paints in a child, in the folder `name` of dir, on a disk of that many bytes (0: with room).
Painting PaintInAChild(const pelorin_test::TempDir& dir, const std::string& name, unsigned long long bytes) {
    const fs::path folder = dir.path() / name;
    fs::create_directories(folder / "disk");
    const std::string said =
        pelorin_test::LastLineOfChildJob(kPaintVariable, folder.string() + " " + std::to_string(bytes));
    Painting p;
    int failed = 0;
    std::istringstream(said) >> p.painted >> failed;
    p.failed = failed != 0;
    p.file = (folder / "out.qvdb").string();
    EXPECT_TRUE(fs::exists(p.file)) << said;
    return p;
}

// The strokes of a document: for each stroke number that has a begin event, its end events and
// its cells (position and content).
struct StrokeRows {
    int ends = 0;
    std::set<std::tuple<int, int, std::vector<unsigned char>>> cells;
};
std::map<int, StrokeRows> StrokesOf(const std::string& path) {
    RawDb raw(path);
    std::map<int, StrokeRows> strokes;
    for (const std::string& id : raw.rows("SELECT StrokeID FROM EventDataInfo WHERE EventClass = 10")) {
        const int stroke = std::stoi(id);
        StrokeRows& s = strokes[stroke];
        s.ends = std::stoi(raw.one("SELECT count(*) FROM EventDataInfo WHERE EventClass = 11 AND StrokeID = " + id));
        for (const std::string& place :
             raw.rows("SELECT posX || ' ' || posY FROM StrokesDataInfo WHERE StrokeID = " + id)) {
            int x = 0, y = 0;
            std::istringstream(place) >> x >> y;
            s.cells.emplace(x, y, raw.cell(stroke, x, y));
        }
    }
    return strokes;
}

}  // namespace

TEST(FullDiskStrokeTest, EveryStrokeKeptOnADiskThatFilledHasAllTheCellsItHasWithRoom) {
    pelorin_test::TempDir dir;
    const Painting room = PaintInAChild(dir, "room", 0);
    ASSERT_EQ(room.painted, kMostStrokes);
    ASSERT_FALSE(room.failed);
    const std::map<int, StrokeRows> painted = StrokesOf(room.file);
    ASSERT_EQ(painted.size(), size_t(kMostStrokes));

    // Room for a third of the strokes to about two thirds of them.
    for (int eighths : {3, 4, 5}) {
        SCOPED_TRACE(std::to_string(eighths) + " eighths of the room");
        const Painting full =
            PaintInAChild(dir, "full" + std::to_string(eighths), fs::file_size(room.file) * eighths / 8);
        ASSERT_TRUE(full.failed) << "the disk did not fill";
        const std::map<int, StrokeRows> kept = StrokesOf(full.file);
        RawDb raw(full.file);
        int whole = 0;
        for (const auto& p : painted) {
            const std::string id = std::to_string(p.first);
            auto k = kept.find(p.first);
            if (k == kept.end()) {
                // Absent: no end, no cell.
                EXPECT_EQ(raw.one("SELECT count(*) FROM EventDataInfo WHERE EventClass = 11 AND StrokeID = " + id),
                          "0");
                EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = " + id), "0")
                    << "stroke " << p.first << " kept some of its cells";
                continue;
            }
            EXPECT_EQ(k->second.ends, 1) << "stroke " << p.first;
            EXPECT_EQ(k->second.cells.size(), p.second.cells.size()) << "stroke " << p.first;
            EXPECT_TRUE(k->second.cells == p.second.cells) << "stroke " << p.first << " is not as painted with room";
            ++whole;
        }
        EXPECT_GE(whole, 2);
        EXPECT_LT(whole, kMostStrokes);
    }
}
