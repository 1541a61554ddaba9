// Whenever the check makes a working copy of a drawing instead of opening it as it stands, for
// whichever reason it found (its header or a page damaged, objects the library never makes, an
// entry of its list of tables that SQLite reads otherwise than it stands), the reason is said: on
// standard error as the copy is made, and to the host by a damage bit when the drawing opens, by
// the open in place (which replaces the file by the copy) and by the copy export alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DrawingPages.h"
#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// A schema change made with the schema's version raised, so that SQLite reads the list again.
void ChangeList(const std::string& path, const std::string& sql) {
    ASSERT_TRUE(drawing_pages::ChangeSchema(path, sql + "; PRAGMA schema_version = 1000;")) << sql;
}

struct CopyReason {
    const char* name;
    std::function<void(const std::string&)> make;
    int damage;        // the bit the host is told
    const char* said;  // what standard error says of it
};

const CopyReason kCopyReasons[] = {
    {"AHeaderByteDamaged", [](const std::string& p) { drawing_pages::TurnOverHeaderByte(p, 21); }, ZPD_DAMAGE_FILE,
     "made again from what could be read"},
    {"APageZeroed", [](const std::string& p) { ZeroRootPageOf(p, "EventDataInfo"); }, ZPD_DAMAGE_FILE,
     "pages of the file are damaged"},
    {"ATrigger", [](const std::string& p) { RawDb(p).exec(kForeignTrigger); }, ZPD_DAMAGE_FOREIGN_OBJECTS,
     "its trigger t1 was not made by Pelorin"},
    {"AVirtualTable",
     [](const std::string& p) {
         ChangeList(
             p, "INSERT INTO sqlite_master VALUES('table', 'v', 'v', 0, 'CREATE VIRTUAL TABLE v USING nothing(x)')");
     },
     ZPD_DAMAGE_FOREIGN_OBJECTS, "its virtual table v was not made by Pelorin"},
    {"AStoreTablesDefinitionFollowedByANulAndMore",
     [](const std::string& p) {
         ChangeList(p, "UPDATE sqlite_master SET sql = sql || char(0) || '; junk' WHERE name = 'Layer'");
     },
     ZPD_DAMAGE_FILE, "its list of tables holds an entry SQLite reads otherwise than it stands"},
    {"AStoreTablesTypeInCapitals",
     [](const std::string& p) { ChangeList(p, "UPDATE sqlite_master SET type = 'TABLE' WHERE name = 'Layer'"); },
     ZPD_DAMAGE_FILE, "its list of tables holds an entry SQLite reads otherwise than it stands"},
};

// The route a drawing takes to the store: the open in place, or the copy export and the open of
// the copy. What standard error said, and the damage the host is told (-1: not opened).
struct Route {
    const char* name;
    std::function<int(const std::string& path, const std::string& folder, std::string& said)> open;
};

int DamageOfOpen(const std::string& path, std::string& said) {
    testing::internal::CaptureStderr();
    CDatabase db(path.c_str(), 8000);
    said += testing::internal::GetCapturedStderr();
    return db.IsOpen() ? db.GetOpeningDamage() : -1;
}

const Route kRoutes[] = {
    {"InPlace",
     [](const std::string& path, const std::string&, std::string& said) { return DamageOfOpen(path, said); }},
    {"ByTheCopyExport",
     [](const std::string& path, const std::string& folder, std::string& said) {
         const std::string copy = folder + "/copy.qvdb";
         testing::internal::CaptureStderr();
         const int status = ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str());
         said += testing::internal::GetCapturedStderr();
         return status == ZPD_COPY_OK ? DamageOfOpen(copy, said) : -1;
     }},
};

class CopyReasonsSaid : public ::testing::TestWithParam<std::tuple<CopyReason, Route>> {};

}  // namespace

TEST_P(CopyReasonsSaid, EveryReasonTheCheckMakesACopyForIsSaidToTheHostAndOnStandardError) {
    const CopyReason& reason = std::get<0>(GetParam());
    const Route& route = std::get<1>(GetParam());
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    MakeDrawing(path);
    reason.make(path);
    std::string said;
    const int damage = route.open(path, dir.path(), said);
    ASSERT_GE(damage, 0) << said;
    EXPECT_NE(damage & reason.damage, 0) << "damage " << damage << "\n" << said;
    EXPECT_NE(said.find(reason.said), std::string::npos) << said;
    // Told again at the next open, from the findings the copy holds.
    if (std::string(route.name) == "InPlace") {
        std::string again;
        EXPECT_NE(DamageOfOpen(path, again) & reason.damage, 0) << again;
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, CopyReasonsSaid,
                         ::testing::Combine(::testing::ValuesIn(kCopyReasons), ::testing::ValuesIn(kRoutes)),
                         [](const ::testing::TestParamInfo<std::tuple<CopyReason, Route>>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });
