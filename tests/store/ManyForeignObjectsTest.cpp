// A drawing carrying many objects the store never makes (triggers, views, indexes on its table of
// cells, tables of names no drawing has), from as many as a copy of its pages drops to as many as a
// hostile author likes, opened through the open in place and through the copy export: each open
// ends, the drawing opened holds every cell and none of the objects, and of the objects the first
// few are named (on standard error and in the findings stored with the drawing) and the rest
// counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ManyObjects.h"
#include "OpeningRoutes.h"
#include "TempDir.h"
#include "kestrum/opening/Findings.h"

using namespace opening_test;
using many_objects::Kind;
namespace fs = std::filesystem;

namespace {

const long long kMostNamed = static_cast<long long>(kestrum_opening::CheckFindings::kMostNamedLeftOut);

struct ManyObjects {
    const char* name;
    Kind kind;
    long long count;
};

const ManyObjects kCases[] = {
    {"Triggers32", Kind::Trigger, 32},       {"Triggers33", Kind::Trigger, 33}, {"Triggers2001", Kind::Trigger, 2001},
    {"Triggers40000", Kind::Trigger, 40000}, {"Views33", Kind::View, 33},       {"Views2001", Kind::View, 2001},
    {"Views40000", Kind::View, 40000},       {"Indexes32", Kind::Index, 32},    {"Indexes33", Kind::Index, 33},
    {"Indexes2001", Kind::Index, 2001},      {"Tables33", Kind::Table, 33},     {"Tables2001", Kind::Table, 2001},
};

// The entries of the list of tables of a drawing the store writes, by the kind's type.
const char* const kStoreObjects =
    "('Layer', 'StrokesDataInfo', 'EventDataInfo', 'HistoryPosition', 'FileCheckFindings', 'StrokesDataInfoIndex1', "
    "'StrokesDataInfoIndex2', 'StrokesDataInfoIndex3', 'StrokesDataInfoIndex4')";

// How many times said holds text.
size_t Occurrences(const std::string& said, const std::string& text) {
    size_t n = 0;
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
}

class ManyForeignObjects : public testing::TestWithParam<ManyObjects> {
protected:
    // One drawing the store wrote for the whole suite.
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("drawing.qvdb");
        MakeDrawing(s_drawing);
        s_cells = CellRows(s_drawing);
    }
    static void TearDownTestSuite() { delete s_dir; }

    pelorin_test::TempDir dir;
    static pelorin_test::TempDir* s_dir;
    static std::string s_drawing;
    static std::vector<std::string> s_cells;
};

pelorin_test::TempDir* ManyForeignObjects::s_dir = nullptr;
std::string ManyForeignObjects::s_drawing;
std::vector<std::string> ManyForeignObjects::s_cells;

std::string CaseName(const testing::TestParamInfo<ManyObjects>& info) { return info.param.name; }

}  // namespace

TEST_P(ManyForeignObjects, EachOpenEndsNamingTheFirstFewAndCountingTheRest) {
    const ManyObjects& c = GetParam();
    const std::string type = many_objects::KindName(c.kind);
    const long long named = std::min(c.count, kMostNamed);
    std::vector<std::string> firstNamed;
    for (long long i = 1; i <= named; ++i) firstNamed.push_back(type + "|" + many_objects::SaidName(c.kind, i));
    for (Route route : Routes()) {
        SCOPED_TRACE(RouteName(route));
        const std::string path = dir.file(route == Route::InPlace ? "in-place.qvdb" : "export.qvdb");
        fs::copy_file(s_drawing, path);
        ASSERT_TRUE(many_objects::AddObjects(path, c.kind, c.count));
        const RouteRun run = OpenByRoute(route, path);
        ASSERT_TRUE(run.ended) << "the open did not end, or crashed";
        ASSERT_TRUE(run.opened) << run.said.substr(0, 4096);
        store_test::RawDb opened(run.file);
        EXPECT_EQ(CellRows(run.file), s_cells);
        EXPECT_EQ(opened.one("SELECT count(*) FROM sqlite_master WHERE type = '" + type + "' AND name NOT IN " +
                             kStoreObjects + " AND name NOT LIKE 'sqlite_%'"),
                  "0");
        // Stored: the first named in their order, the rest counted.
        EXPECT_EQ(opened.rows("SELECT type, name FROM FileCheckFindings WHERE finding = 'leftOut' ORDER BY rowid"),
                  firstNamed);
        EXPECT_EQ(opened.one("SELECT number FROM FileCheckFindings WHERE finding = 'leftOutUnnamed'"),
                  c.count > kMostNamed ? std::to_string(c.count - kMostNamed) : "");
        // Said: as many lines as are named, and the count of the rest.
        EXPECT_EQ(Occurrences(run.said, " was not made by Pelorin; it is left out"), size_t(named))
            << run.said.substr(0, 4096);
        for (long long i : {1LL, named})
            EXPECT_NE(run.said.find("its " + type + " " + many_objects::SaidName(c.kind, i) + " was not made"),
                      std::string::npos);
        const std::string counted = std::to_string(c.count - kMostNamed) + " more objects of it were not made";
        EXPECT_EQ(Occurrences(run.said, "more objects of it were not made"), c.count > kMostNamed ? 1u : 0u);
        if (c.count > kMostNamed) {
            EXPECT_NE(run.said.find(counted), std::string::npos) << run.said.substr(0, 4096);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, ManyForeignObjects, testing::ValuesIn(kCases), CaseName);
