// A drawing someone else made, opened through the library and through the copy export a host
// opens its working copy from: the statements a stored definition holds run on neither route (an
// attach that drops another database's table, VACUUM INTO a file of the drawing's choosing); the
// salvage of a table whose row ids go back before an unreadable page ends, each row once, the
// file opened no larger than the drawing plus a little; a damaged entry of the list of tables
// loses no sound cell, and what is lost is counted as it is.
#include <filesystem>
#include <functional>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "DrawingPages.h"
#include "DrawingRows.h"
#include "kestrum/opening/WorkingCopy.h"

using namespace canvas_test;
using namespace drawing_pages;
using namespace drawing_rows;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

// How much larger than the drawing the file opened from it may be (its copy's pages, the store's
// indexes made at open).
const long long kGrowthBoundBytes = 2LL << 20;

// The two ways a drawing is opened: by the library in its place, or from the copy the export
// makes for a host.
enum class Route { Library, CopyExport };
const Route kRoutes[] = {Route::Library, Route::CopyExport};

std::string RouteName(Route route) { return route == Route::Library ? "the library's open" : "the copy export"; }

class HostileDrawingTest : public CanvasTest {
protected:
    // A drawing written through the store (two layers of `strokes` strokes each, cells of
    // noise), with its reference rows and newest cells.
    void Write(int strokes) {
        Close();
        drawing = dir.file("drawing.qvdb");
        WriteDrawing(drawing, {2, strokes}, NoiseCell);
        rows = ReadRows(drawing);
        newest = ReadNewestCells(drawing);
        ASSERT_FALSE(newest.empty());
    }

    // Opens a copy of the drawing damaged by `damage` by the route; the file it was opened from.
    std::string OpenDamaged(Route route, const std::function<void(const std::string&)>& damage) {
        Close();
        const std::string damaged = dir.file(route == Route::Library ? "library.qvdb" : "export.qvdb");
        for (const char* leftover : {"", ".damaged", ".working"}) fs::remove(damaged + leftover);
        fs::copy_file(drawing, damaged);
        damage(damaged);
        damagedBytes = static_cast<long long>(fs::file_size(damaged));
        path = damaged;
        testing::internal::CaptureStderr();
        if (route == Route::CopyExport) {
            path = damaged + ".working";
            char reason[512] = {0};
            const int copied = ZPD_CopyDocumentForOpening(damaged.c_str(), path.c_str());
            ZPD_GetCopyForOpeningError(reason, sizeof reason);
            EXPECT_EQ(copied, ZPD_COPY_OK) << reason;
        }
        handle = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        said = testing::internal::GetCapturedStderr();
        if (handle != nullptr) Frame();
        return path;
    }

    const kestrum_opening::CheckFindings& Findings() { return canvas()->GetDatabase()->GetCheckFindings(); }

    // Each newest cell of the drawing whose versions are all still rows the file opened holds is
    // shown as it was painted.
    void ExpectCellsShown(const std::set<long long>& lostRows) {
        for (const std::string& wrong :
             CellsNotShown(handle, newest, [&lostRows](long long rowid) { return lostRows.count(rowid) == 0; }))
            ADD_FAILURE() << wrong;
    }

    void ExpectBounded(const std::string& opened) {
        EXPECT_LE(static_cast<long long>(fs::file_size(opened)), damagedBytes + kGrowthBoundBytes);
    }

    std::string drawing, said;
    StoredRows rows;
    NewestCells newest;
    long long damagedBytes = 0;
};

// Zeroes a page.
void Zero(const std::string& path, long long page) {
    WritePage(path, page, std::vector<unsigned char>(PageSize(path), 0));
}

// Changes the row id of a leaf's cell to value, in as many bytes as it took.
void SetRowId(const std::string& path, long long page, size_t cell, unsigned long long value) {
    std::vector<unsigned char> bytes = ReadPage(path, page);
    unsigned char* p = &bytes[CellOffsets(bytes, page).at(cell)];
    p += VarintLength(p);
    PutVarint(p, VarintLength(p), value);
    WritePage(path, page, bytes);
}

}  // namespace

TEST_F(HostileDrawingTest, StoredStatementsRunOnNoRoute) {
    Write(2);
    const std::string victim = dir.file("victim.db");
    const std::string created = dir.file("created.db");
    const std::string hostile =
        "CREATE TABLE notes(a); CREATE INDEX notes_a ON notes(a);"
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = sql || " +
        Literal("; COMMIT; ATTACH '" + victim + "' AS v; DROP TABLE v.precious; DETACH v; BEGIN") +
        " WHERE name = 'notes';"
        "UPDATE sqlite_master SET sql = sql || " +
        Literal("; COMMIT; VACUUM INTO '" + created + "'; BEGIN") + " WHERE name = 'notes_a';";
    for (Route route : kRoutes) {
        SCOPED_TRACE(RouteName(route));
        fs::remove(victim);
        ASSERT_TRUE(RawDb(victim).exec("CREATE TABLE precious(x); INSERT INTO precious VALUES(1)"));
        OpenDamaged(route, [&](const std::string& p) {
            ASSERT_TRUE(RawDb(p).exec(hostile));
            TurnOverHeaderByte(p, 21);
        });
        ASSERT_NE(handle, nullptr) << said;
        EXPECT_EQ(RawDb(victim).one("SELECT count(*) FROM precious"), "1");
        EXPECT_FALSE(fs::exists(created));
        EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_FILE, 0) << said;
        ExpectCellsShown({});
    }
}

// A leaf whose last row id goes back (5 after the rows before it) followed by a leaf that cannot be
// read, in the history (its key the row id) and in the cells' table (a key of its own): the open
// ends on both routes, the file opened is no larger than the drawing plus a little, each row is
// there once, and the row and page lost are counted.
TEST_F(HostileDrawingTest, ASalvageOfRowIdsGoingBackEnds) {
    Write(20);
    for (Route route : kRoutes) {
        SCOPED_TRACE(RouteName(route));
        std::set<long long> lostCells;
        const std::string opened = OpenDamaged(route, [&](const std::string& p) {
            for (const std::string table : {"EventDataInfo", "StrokesDataInfo"}) {
                const std::vector<long long> leaves = PagesOf(drawing, table, "leaf");
                ASSERT_GE(leaves.size(), 3u);
                const std::vector<long long> ids = RowIdsOn(drawing, leaves[1]);
                SetRowId(p, leaves[1], ids.size() - 1, 5);
                Zero(p, leaves[2]);
                if (table == "StrokesDataInfo") {
                    lostCells.insert(ids.back());
                    for (long long id : RowIdsOn(drawing, leaves[2])) lostCells.insert(id);
                }
            }
        });
        ASSERT_NE(handle, nullptr) << said;
        ExpectBounded(opened);
        EXPECT_EQ(Findings().rowsLost, 2) << said;
        EXPECT_EQ(Findings().stretchesLost, 2) << said;
        EXPECT_EQ(RawDb(opened, store_test::OnDisk{})
                      .one("SELECT count(*) = count(DISTINCT StrokeID || ',' || posX || ',' || posY) FROM "
                           "StrokesDataInfo"),
                  "1");
        EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_FILE, 0);
        ExpectCellsShown(lostCells);
    }
}

// The cells' table's root page named wrong, half of the first page zeroed, two leaves of the
// cells' table overwritten: on both routes every cell still in the file's sound pages is shown as
// painted, the damage is said, and what was lost is counted as it is.
TEST_F(HostileDrawingTest, RowsOfADamagedEntryAreFoundAndCountedTruly) {
    Write(20);
    const std::vector<long long> leaves = PagesOf(drawing, "StrokesDataInfo", "leaf");
    ASSERT_GE(leaves.size(), 4u);
    std::set<long long> overwritten;
    for (long long page : {leaves[1], leaves[3]})
        for (long long id : RowIdsOn(drawing, page)) overwritten.insert(id);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::set<long long> lostCells;
        long long pagesLost;
    } cases[] = {
        {"the root page named wrong",
         [](const std::string& p) { ASSERT_TRUE(SetRootPage(p, "StrokesDataInfo", 9999)); },
         {},
         0},
        {"half of the first page zeroed",
         [](const std::string& p) { WriteAt(p, PageSize(p) / 2, std::vector<unsigned char>(PageSize(p) / 2, 0)); },
         {},
         0},
        {"two leaves overwritten",
         [&](const std::string& p) {
             Zero(p, leaves[1]);
             WritePage(p, leaves[3], std::vector<unsigned char>(PageSize(p), 0xA5));
         },
         overwritten, 2},
    };
    for (const Case& c : cases)
        for (Route route : kRoutes) {
            SCOPED_TRACE(std::string(c.name) + ", " + RouteName(route));
            OpenDamaged(route, c.damage);
            ASSERT_NE(handle, nullptr) << said;
            EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_FILE, 0);
            EXPECT_EQ(Findings().rowsRead, static_cast<long long>(rows.size() - c.lostCells.size())) << said;
            EXPECT_EQ(Findings().stretchesLost, c.pagesLost) << said;
            EXPECT_EQ(Findings().rowsLost, 0) << said;
            ExpectCellsShown(c.lostCells);
        }
}
