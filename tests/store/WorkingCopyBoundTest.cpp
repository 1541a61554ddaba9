// How large the working copy of a drawing grows, the store's indexes made again in it included:
// a file whose cells' table was left without its indexes grows about four times over and stays
// within the bound Examination.h gives (five times the file and 2 MiB), sound or damaged, made by
// the copy export or by the open in place; one whose keys are long texts (each index entry
// spilling into an overflow page of its own) would grow past it, and its copy is not written,
// with the reason, on both routes, nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DrawingPages.h"
#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/InPlace.h"

using opening_test::FileBytes;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

// The bound a working copy is held to: five times the drawing and 2 MiB.
long long Bound(long long drawingBytes) { return 5 * drawingBytes + (2LL << 20); }

// A cells' table of the store's columns, without its key or indexes, of `rows` rows whose values
// are `values` (SQL of the row's number i).
std::string CellsTable(int rows, const std::string& values) {
    return "CREATE TABLE StrokesDataInfo(StrokeID INTEGER, posX INTEGER, posY INTEGER, layerID INTEGER, "
           "getData BLOB);"
           "CREATE TABLE Layer(layerID INTEGER, layerType INTEGER, dOrder Double, bVisible INTEGER, nOffsetX INTEGER,"
           "nOffsetY INTEGER, nAlpha INTEGER, nMethod INTEGER, bActive INTEGER, bDelete INTEGER, PRIMARY KEY(layerID));"
           "INSERT INTO Layer VALUES(1, 0, 1, 1, 0, 0, 255, 0, 1, 0);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) + ") INSERT INTO StrokesDataInfo SELECT " + values + " FROM n";
}

// A text of about 250 letters ending in the number `i` plus `n` (no number: it keeps its type).
std::string LongText(int n) { return "replace(hex(zeroblob(122)), '0', 'x') || (i + " + std::to_string(n) + ")"; }

enum class Route { CopyExport, InPlace };

struct Case {
    const char* name;
    std::string sql;
    int rows;      // of its cells' table
    bool damaged;  // its header damaged (read row by row)
    bool written;  // the copy stays within its bound
};

class WorkingCopyBoundTest : public testing::TestWithParam<std::tuple<Case, Route>> {};

}  // namespace

TEST_P(WorkingCopyBoundTest, TheCopyIndexesIncludedStaysWithinItsBoundOrIsNotWritten) {
    const Case& c = std::get<0>(GetParam());
    const Route route = std::get<1>(GetParam());
    pelorin_test::TempDir dir;
    const std::string drawing = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb");
    ASSERT_TRUE(RawDb(drawing).exec("PRAGMA page_size = 4096;" + c.sql));
    if (c.damaged) drawing_pages::TurnOverHeaderByte(drawing, 21);
    const long long drawingBytes = static_cast<long long>(fs::file_size(drawing));
    const std::string before = FileBytes(drawing);
    std::string why;
    bool written = false;
    std::string opened = copy;
    testing::internal::CaptureStderr();
    if (route == Route::CopyExport) {
        written = ZPD_CopyDocumentForOpening(drawing.c_str(), copy.c_str()) == ZPD_COPY_OK;
        why.resize(size_t(ZPD_GetCopyForOpeningError(nullptr, 0)));
        ZPD_GetCopyForOpeningError(&why[0], int(why.size()) + 1);
    } else {
        // (the check alone: what the store makes of the file afterwards is the store's)
        kestrum_opening::InPlaceCheck checked;
        written = kestrum_opening::CheckBeforeOpening(drawing.c_str(), checked, why) == 0;
        opened = drawing;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(written, c.written) << why << "\n" << said;
    if (written) {
        const long long copyBytes = static_cast<long long>(fs::file_size(opened));
        EXPECT_LE(copyBytes, Bound(drawingBytes));
        // (a salvage holds the rows to the file's size: those past it are counted lost)
        const long long rows = std::stoll(RawDb(opened).one("SELECT count(*) FROM StrokesDataInfo"));
        if (c.damaged)
            EXPECT_GT(rows, c.rows / 2);
        else
            EXPECT_EQ(rows, c.rows);
        std::printf("%s: the working copy is %.2f times the drawing\n", c.name, double(copyBytes) / drawingBytes);
        return;
    }
    EXPECT_NE(why.find("past 5 times the drawing's size"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(FileBytes(drawing) == before) << "the drawing was changed";
    EXPECT_FALSE(fs::exists(drawing + ".damaged"));
}

namespace {

const int kSmallRows = 100000, kLongRows = 6000;
const char kSmallNumbers[] = "i, i % 1000, i / 1000, 1, x'00'";
// (a trigger makes a sound file one the open in place copies too)
const char kTrigger[] = ";CREATE TRIGGER t AFTER INSERT ON Layer BEGIN SELECT 1; END";
const Case kCases[] = {
    {"CellsOfSmallNumbers", CellsTable(kSmallRows, kSmallNumbers) + kTrigger, kSmallRows, false, true},
    {"CellsOfSmallNumbersDamaged", CellsTable(kSmallRows, kSmallNumbers), kSmallRows, true, true},
    {"KeysOfLongTexts",
     CellsTable(kLongRows, LongText(0) + ", " + LongText(1) + ", " + LongText(2) + ", " + LongText(3) + ", NULL") +
         kTrigger,
     kLongRows, false, false},
};

std::string CaseName(const testing::TestParamInfo<std::tuple<Case, Route>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Route::CopyExport ? "ByTheCopyExport" : "InPlace");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Routes, WorkingCopyBoundTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Route::CopyExport, Route::InPlace)),
                         CaseName);
