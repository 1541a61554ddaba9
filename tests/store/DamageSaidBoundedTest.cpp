// A drawing with as many damaged cell versions as a hostile author likes, opened through the open
// in place and through the copy export: each open ends within the tests' limit, and what it says
// of them is bounded as a whole: the first few of each kind are said one by one, the rest counted
// in one line. Also the helper that bounds them, on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "OpeningRoutes.h"
#include "TempDir.h"
#include "kestrum/common/SaidLines.h"

using namespace opening_test;
namespace fs = std::filesystem;

namespace {

const long long kMostSaid = CSaidLines::kMostSaidOfAKind;

// How many lines of said hold text.
long long LinesHolding(const std::string& said, const std::string& text) {
    long long n = 0;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
}

long long Lines(const std::string& said) { return LinesHolding(said, ""); }

// Damaged cell versions added to a sound drawing: `count` versions whose layer id is a text with
// a terminal's escape in it, `perStroke` to a stroke number.
struct DamagedCells {
    const char* name;
    long long count;
    long long perStroke;
};

const DamagedCells kCases[] = {
    {"AsManyAsAreSaid", 32, 1},
    {"OneMoreThanAreSaid", 33, 1},
    {"ThousandsOfStrokes", 5000, 1},
    {"ThousandsToAStroke", 20000, 1000},
    // One stroke of them all: its other versions are looked through once, not once a version.
    {"FiftyThousandInOneStroke", 50000, 50000},
};

std::string CaseName(const testing::TestParamInfo<DamagedCells>& info) { return info.param.name; }

class DamageSaidBounded : public testing::TestWithParam<DamagedCells> {
protected:
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("drawing.qvdb");
        MakeDrawing(s_drawing, 8);
    }
    static void TearDownTestSuite() { delete s_dir; }

    pelorin_test::TempDir dir;
    static inline pelorin_test::TempDir* s_dir = nullptr;
    static inline std::string s_drawing;
};

const char kCellLine[] = "a cell version holds numbers no cell has";
const char kCellKind[] = "cell versions holding numbers no cell has";

}  // namespace

TEST_P(DamageSaidBounded, EachOpenEndsSayingTheFirstFewAndCountingTheRest) {
    const DamagedCells& c = GetParam();
    for (Route route : Routes()) {
        SCOPED_TRACE(RouteName(route));
        const std::string path = dir.file(route == Route::InPlace ? "in-place.qvdb" : "export.qvdb");
        fs::copy_file(s_drawing, path);
        ASSERT_TRUE(store_test::RawDb(path).exec(
            "INSERT INTO StrokesDataInfo(StrokeID, posX, posY, layerID, getData) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(c.count - 1) + ") SELECT 100 + i / " + std::to_string(c.perStroke) + ", i % " +
            std::to_string(c.perStroke) + ", 0, char(27) || ']0;x' || char(7), x'00' FROM n"));
        RouteRun run = OpenByRoute(route, path);
        ASSERT_TRUE(run.ended) << "the open did not end, or crashed";
        ASSERT_TRUE(run.opened) << run.said.substr(0, 4096);
        // The copy export leaves the rows to the store's open of its working copy, which says them.
        if (route == Route::CopyExport) {
            run = OpenByRoute(Route::InPlace, run.file);
            ASSERT_TRUE(run.ended) << "the open of the working copy did not end, or crashed";
            ASSERT_TRUE(run.opened) << run.said.substr(0, 4096);
        }
        const long long said = std::min(c.count, kMostSaid);
        EXPECT_EQ(LinesHolding(run.said, kCellLine), said) << run.said.substr(0, 4096);
        EXPECT_EQ(LinesHolding(run.said, kCellKind), c.count > kMostSaid ? 1 : 0) << run.said.substr(0, 4096);
        if (c.count > kMostSaid) {
            EXPECT_EQ(LinesHolding(run.said, std::to_string(c.count - kMostSaid) + " more " + kCellKind), 1)
                << run.said.substr(0, 4096);
        }
        // Bounded as a whole: the lines of the kind, the count of the rest and a few of the open's own.
        EXPECT_LE(Lines(run.said), kMostSaid + 8) << run.said.substr(0, 4096);
        EXPECT_EQ(run.said.find('\x1b'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, DamageSaidBounded, testing::ValuesIn(kCases), CaseName);

// The helper itself: each kind bounded on its own, the rest counted once, a kind counted again
// after it was said.
TEST(SaidLines, SaysTheFirstOfEachKindAndCountsTheRestOnce) {
    CSaidLines lines;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 40; ++i) lines.Say("lines of a", "a %d", i);
    for (int i = 0; i < 3; ++i) lines.Say("lines of b", "b %d", i);
    lines.SayRest("drawing");
    lines.SayRest("drawing");
    lines.Say("lines of a", "a again");
    lines.SayRest("drawing");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesHolding(said, "a "), kMostSaid) << said;
    EXPECT_EQ(LinesHolding(said, "b "), 3) << said;
    EXPECT_EQ(LinesHolding(said, "kestrum: \"drawing\": 8 more lines of a, not said one by one"), 1) << said;
    EXPECT_EQ(LinesHolding(said, "kestrum: \"drawing\": 1 more lines of a, not said one by one"), 1) << said;
    EXPECT_EQ(LinesHolding(said, "more lines of b"), 0) << said;
    EXPECT_EQ(Lines(said), kMostSaid + 3 + 2) << said;
}
