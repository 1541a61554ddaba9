// A drawing whose list of tables is misshapen (a page of it reached twice in any of the ways its
// pointers allow, a page the file does not hold, a first page of another kind), opened through the
// open in place and through the copy export: each open ends (SQLite, which never sees such a list,
// would read one of them without end), nothing crashes, the drawing opened holds every cell the
// drawing held, the file is said and stored damaged, and of the objects it carries no more than a
// few are named. With a journal of its owner's beside it, played before the list is counted (the
// pages of the list it holds are played back too), each open ends with every cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ListOfTablesDamage.h"
#include "OpeningRoutes.h"
#include "TempDir.h"
#include "kestrum/opening/Findings.h"

using namespace opening_test;
namespace fs = std::filesystem;

namespace {

// The lines of said that name an object left out.
size_t ObjectsNamed(const std::string& said) {
    size_t lines = 0;
    for (size_t at = said.find("was not made by Pelorin; it is left out"); at != std::string::npos;
         at = said.find("was not made by Pelorin; it is left out", at + 1))
        ++lines;
    return lines;
}

class MisshapenListOfTables : public testing::TestWithParam<list_damage::Damage> {
protected:
    // One drawing with a long list for the whole suite, and what it holds.
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("long-list.qvdb");
        list_damage::MakeDrawingWithLongList(s_drawing);
        s_interior = list_damage::InteriorPages(s_drawing);
        s_cells = CellRows(s_drawing);
    }
    static void TearDownTestSuite() { delete s_dir; }

    pelorin_test::TempDir dir;
    static pelorin_test::TempDir* s_dir;
    static std::string s_drawing;
    static std::vector<long long> s_interior;
    static std::vector<std::string> s_cells;
};

pelorin_test::TempDir* MisshapenListOfTables::s_dir = nullptr;
std::string MisshapenListOfTables::s_drawing;
std::vector<long long> MisshapenListOfTables::s_interior;
std::vector<std::string> MisshapenListOfTables::s_cells;

std::string DamageName(const testing::TestParamInfo<list_damage::Damage>& info) { return info.param.name; }

}  // namespace

TEST_P(MisshapenListOfTables, BothOpensEndHoldingEveryCellAndSayingTheFileDamaged) {
    ASSERT_GE(s_interior.size(), 4u) << "the list has too few interior pages to be damaged as the tests do";
    ASSERT_FALSE(s_cells.empty());
    for (Route route : Routes()) {
        SCOPED_TRACE(RouteName(route));
        const std::string path = dir.file(route == Route::InPlace ? "in-place.qvdb" : "export.qvdb");
        fs::copy_file(s_drawing, path);
        GetParam().apply(path, s_interior);
        const RouteRun run = OpenByRoute(route, path);
        ASSERT_TRUE(run.ended) << "the open did not end, or crashed: " << run.said;
        EXPECT_TRUE(run.opened) << run.said;
        EXPECT_NE(run.said.find("misshapen"), std::string::npos) << run.said;
        EXPECT_LE(ObjectsNamed(run.said), kestrum_opening::CheckFindings::kMostNamedLeftOut);
        store_test::RawDb opened(run.file, store_test::OnDisk{});
        EXPECT_EQ(opened.one("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(opened.one("SELECT count(*) FROM FileCheckFindings WHERE finding = 'fileDamaged'"), "1");
        EXPECT_EQ(CellRows(run.file), s_cells);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, MisshapenListOfTables, testing::ValuesIn(list_damage::Damages()), DamageName);

TEST_P(MisshapenListOfTables, WithAStoresJournalToPlayBothOpensEndHoldingEveryCell) {
    for (Route route : Routes()) {
        SCOPED_TRACE(RouteName(route));
        const std::string path = dir.file(route == Route::InPlace ? "in-place.qvdb" : "export.qvdb");
        fs::copy_file(s_drawing, path);
        ASSERT_TRUE(LeaveStoreJournal(path));
        GetParam().apply(path, s_interior);
        const RouteRun run = OpenByRoute(route, path);
        ASSERT_TRUE(run.ended) << "the open did not end, or crashed: " << run.said;
        EXPECT_TRUE(run.opened) << run.said;
        EXPECT_EQ(CellRows(run.file), s_cells);
    }
}
