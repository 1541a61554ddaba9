// Whatever the examination of a drawing finds (its header or a page damaged, its list of tables
// misread, misshapen or longer than a drawing's), what it says names the drawing's path through
// the one sayable helper: a drawing in a folder whose name holds a terminal's escapes and a line
// break, opened in place and by the copy export, is said with them escaped, never as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DrawingPages.h"
#include "ManyObjects.h"
#include "OpeningRoutes.h"
#include "TempDir.h"

using namespace opening_test;
namespace fs = std::filesystem;

namespace {

// A folder name that would clear the terminal, set its title, ring and forge a line of its own.
const char kFolder[] = "x\x1b[2J\x1b]0;owned\x07\nkestrum: forged";
const char kFolderSaid[] = "x\\x1b[2J\\x1b]0;owned\\x07\\x0akestrum: forged";

struct Finding {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* said;  // what is said of the drawing
};

const Finding kFindings[] = {
    {"AHeaderDamaged", [](const std::string& p) { drawing_pages::TurnOverHeaderByte(p, 21); }, "made again"},
    {"APageDamaged", [](const std::string& p) { ZeroRootPageOf(p, "EventDataInfo"); }, "pages of the file are damaged"},
    {"AListMisread",
     [](const std::string& p) {
         drawing_pages::ChangeSchema(
             p, "UPDATE sqlite_master SET type = 'TABLE' WHERE name = 'Layer'; PRAGMA schema_version = 1000;");
     },
     "reads otherwise than it stands"},
    {"AListMisshapen", [](const std::string& p) { drawing_pages::WriteAt(p, 100, {10}); },
     "its list of tables is misshapen"},
    {"AListLongerThanADrawings",
     [](const std::string& p) { many_objects::AddObjects(p, many_objects::Kind::View, 2001); },
     "its list of tables holds more than"},
};

class PathsSaid : public testing::TestWithParam<Finding> {};

std::string FindingName(const testing::TestParamInfo<Finding>& info) { return info.param.name; }

}  // namespace

TEST_P(PathsSaid, TheDrawingsPathIsSaidEscapedOnEveryRoute) {
    pelorin_test::TempDir dir;
    const fs::path folder = dir.path() / kFolder;
    fs::create_directory(folder);
    for (Route route : Routes()) {
        SCOPED_TRACE(RouteName(route));
        const std::string path = (folder / (route == Route::InPlace ? "in-place.qvdb" : "export.qvdb")).string();
        MakeDrawing(path);
        GetParam().make(path);
        const RouteRun run = OpenByRoute(route, path);
        ASSERT_TRUE(run.ended);
        const size_t at = run.said.find(GetParam().said);
        ASSERT_NE(at, std::string::npos) << run.said;
        // (the line that says it, from the line break before it)
        const size_t line = run.said.rfind('\n', at);
        const size_t start = line == std::string::npos ? 0 : line + 1;
        const std::string said = run.said.substr(start, at - start);
        EXPECT_NE(said.find(kFolderSaid), std::string::npos) << run.said;
        EXPECT_EQ(run.said.find('\x1b'), std::string::npos) << run.said;
        EXPECT_EQ(run.said.find("\nkestrum: forged"), std::string::npos) << run.said;
    }
}

INSTANTIATE_TEST_SUITE_P(Examination, PathsSaid, testing::ValuesIn(kFindings), FindingName);
