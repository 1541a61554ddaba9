// Another program commits to a drawing the library holds open, between strokes, or writes its file
// another way: whatever it changes (a declared type, a constraint, the store's own index, a table
// renamed and made again, an object added with the schema cookie set back, rows deleted, a table of
// its own, another drawing written over the file, the file cut short), the next write finds it
// before any statement of the store's runs, the host is told once, and a copy saved afterwards
// either shows exactly what the canvas shows or is refused with a reason that names what the file
// lacks: never a copy said made that holds less. A file put at the drawing's name meanwhile is
// never the copy's source.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CopyShowsTheCanvas.h"
#include "FileSizeLimit.h"
#include "kestrum/Database.h"
#include "kestrum/opening/Schema.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

class ChangedTest;

// What the other program does, and whether a copy can still be made of what is shown.
struct OtherProgram {
    const char* name;
    void (*act)(ChangedTest& t);
    bool copied;  // a copy shows what is shown; else it is refused, naming what the file lacks
};

class ChangedTest : public ThreeLayersTest {
public:
    using CanvasTest::dir;
    using CanvasTest::path;

    // Runs sql on a connection of the other program's.
    void Run(const std::string& sql) {
        RawDb raw(path);
        ASSERT_TRUE(raw.exec(sql)) << sql << ": " << sqlite3_errmsg(raw.get());
    }
    // Edits the stored definition of table through writable_schema, from one text to another, the
    // cookie moved on (or set back, with setBack).
    void EditDefinition(const char* table, const std::string& from, const std::string& to) {
        RawDb raw(path);
        const std::string cookie = raw.one("PRAGMA schema_version");
        Run("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to +
            "') WHERE name = '" + table + "'; PRAGMA schema_version = " + std::to_string(std::stoi(cookie) + 1) +
            "; PRAGMA writable_schema = OFF");
    }
    // Adds an object through writable_schema and sets the cookie back where it was.
    void AddWithTheCookieSetBack(const std::string& type, const std::string& name, const std::string& table,
                                 const std::string& sql) {
        RawDb raw(path);
        const std::string cookie = raw.one("PRAGMA schema_version");
        Run("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES('" + type + "', '" + name + "', '" + table +
            "', 0, '" + sql + "'); PRAGMA schema_version = " + cookie + "; PRAGMA writable_schema = OFF");
    }
    // Another drawing, made by a store of its own, its bytes.
    std::string AnotherDrawing() {
        const std::string other = dir.file("other.qvdb");
        store_test::MakeSmallDrawing(other, 0x7F, 3, 1);
        return other;
    }
    // Writes bytes over the drawing's file in place (its name and inode kept), as `cat` would.
    void WriteOver(const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    static std::string Bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

const OtherProgram kOtherPrograms[] = {
    {"StrokeIdDeclaredReal",
     [](ChangedTest& t) { t.EditDefinition("StrokesDataInfo", "StrokeID INTEGER", "StrokeID REAL"); }, true},
    {"LayerIdOfTheCellsDeclaredText",
     [](ChangedTest& t) { t.EditDefinition("StrokesDataInfo", "layerID INTEGER", "layerID TEXT"); }, true},
    {"LayerTableMadeStrict", [](ChangedTest& t) { t.EditDefinition("Layer", "(layerID))", "(layerID)) STRICT"); },
     false},
    {"OpacityGivenADefault",
     [](ChangedTest& t) { t.EditDefinition("Layer", "nAlpha INTEGER", "nAlpha INTEGER DEFAULT 7"); }, true},
    {"OwnIndexDropped", [](ChangedTest& t) { t.Run("DROP INDEX StrokesDataInfoIndex3"); }, true},
    {"LayerTableRenamedAndMadeAgain",
     [](ChangedTest& t) {
         t.Run(std::string("ALTER TABLE Layer RENAME TO LayerOld; ") + kestrum_opening::kLayerTable.create);
     },
     false},
    {"TriggerAddedWithTheCookieSetBack",
     [](ChangedTest& t) {
         t.Run("CREATE TABLE Ran(what TEXT)");
         t.AddWithTheCookieSetBack("trigger", "Noted", "Layer",
                                   "CREATE TRIGGER Noted AFTER UPDATE ON Layer BEGIN INSERT INTO Ran VALUES(1); END");
     },
     true},
    {"IndexAddedWithTheCookieSetBack",
     [](ChangedTest& t) {
         t.AddWithTheCookieSetBack("index", "OneVisible", "Layer", "CREATE UNIQUE INDEX OneVisible ON Layer(bVisible)");
     },
     true},
    {"ViewAddedWithTheCookieSetBack",
     [](ChangedTest& t) { t.AddWithTheCookieSetBack("view", "Every", "Every", "CREATE VIEW Every AS SELECT 1"); },
     true},
    {"CellsDeleted", [](ChangedTest& t) { t.Run("DELETE FROM StrokesDataInfo WHERE StrokeID > 1"); }, false},
    {"AnEventDeleted",
     [](ChangedTest& t) {
         t.Run("DELETE FROM EventDataInfo WHERE EventIndex = (SELECT min(EventIndex) FROM EventDataInfo)");
     },
     false},
    {"AnEventAdded",
     [](ChangedTest& t) {
         t.Run("INSERT INTO EventDataInfo(EventIndex) SELECT max(EventIndex) + 100 FROM EventDataInfo");
     },
     false},
    {"LayerRowChanged",
     [](ChangedTest& t) { t.Run("UPDATE Layer SET nAlpha = 7 WHERE layerID = (SELECT max(layerID) FROM Layer)"); },
     false},
    {"PlainTableAdded", [](ChangedTest& t) { t.Run("CREATE TABLE n(a)"); }, true},
    // (a column of its own holds nothing the store wrote: the copy holds all of that)
    {"ColumnAddedToTheLayerTable", [](ChangedTest& t) { t.Run("ALTER TABLE Layer ADD COLUMN zz INTEGER"); }, true},
    {"AnotherDrawingWrittenOver", [](ChangedTest& t) { t.WriteOver(ChangedTest::Bytes(t.AnotherDrawing())); }, false},
    {"CutShort", [](ChangedTest& t) { ASSERT_EQ(truncate(t.path.c_str(), 4096 * 3), 0); }, false},
};

class ChangedByAnotherProgramTest : public ChangedTest, public ::testing::WithParamInterface<OtherProgram> {};

}  // namespace

TEST_P(ChangedByAnotherProgramTest, IsFoundTheHostIsToldOnceAndACopyHoldsWhatIsShownOrSaysWhatIsLacking) {
    const OtherProgram& other = GetParam();
    PaintThreeLayers();
    other.act(*this);

    // The host hides a layer (kept for a copy) and paints (refused).
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZPD_Layer_SetVisible(handle, ids[0], false), ZPD_OK);
    ZPD_Layer_SetActive(handle, ids[1]);
    StrokeOn(1, 0x10A040);
    EXPECT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITE_FAILED);
    const std::string said = testing::internal::GetCapturedStderr();
    // (a file cut short fails the read of the write's transaction itself: a failed write)
    const int told = Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM) +
                     Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_WRITE_FAILED);
    EXPECT_EQ(told, 1) << said;
    if (std::string(other.name) != "CutShort") {
        EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM), 1) << said;
    }
    {
        RawDb raw(path);
        if (!raw.one("SELECT name FROM sqlite_master WHERE name = 'Ran'").empty()) {
            EXPECT_EQ(raw.one("SELECT count(*) FROM Ran"), "0");
        }
    }

    if (other.copied) {
        ExpectACopyShowsWhatIsShown();
        return;
    }
    const std::string copy = dir.file("copy.qvdb");
    EXPECT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_READ_FAILED);
    char why[512] = {0};
    ZPD_GetSaveError(why, int(sizeof why));
    EXPECT_NE(std::string(why).find("lacks"), std::string::npos) << why;
    EXPECT_EQ(std::string(why).find("not an error"), std::string::npos) << why;
    struct stat st {};
    EXPECT_NE(stat(copy.c_str(), &st), 0) << "a refused copy was left at its path";
}

INSTANTIATE_TEST_SUITE_P(OtherPrograms, ChangedByAnotherProgramTest, ::testing::ValuesIn(kOtherPrograms),
                         [](const ::testing::TestParamInfo<OtherProgram>& info) {
                             return std::string(info.param.name);
                         });

namespace {
class ReplacedAtItsNameTest : public ChangedTest {};
}  // namespace

TEST_F(ReplacedAtItsNameTest, ACopyIsMadeFromTheHeldFileNotTheOneRenamedOverItsName) {
    PaintThreeLayers();
    const std::string other = AnotherDrawing();
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    testing::internal::CaptureStderr();
    ZPD_Layer_SetActive(handle, ids[2]);
    StrokeOn(2, 0x10A040);
    ZPD_WaitForWrites(handle);
    testing::internal::GetCapturedStderr();
    ExpectACopyShowsWhatIsShown();
}

namespace {

// A column of a store table declared with a type of another affinity while the drawing was closed.
struct ClosedEdit {
    const char* name;
    const char* table;
    const char* from;
    const char* to;
};

const ClosedEdit kClosedEdits[] = {
    {"StrokeIdReal", "StrokesDataInfo", "StrokeID INTEGER", "StrokeID REAL"},
    {"StrokeIdText", "StrokesDataInfo", "StrokeID INTEGER", "StrokeID TEXT"},
    {"LayerIdOfTheCellsText", "StrokesDataInfo", "layerID INTEGER", "layerID TEXT"},
    {"OpacityText", "Layer", "nAlpha INTEGER", "nAlpha TEXT"},
};

class DeclaredOtherwiseWhileClosedTest : public ChangedTest, public ::testing::WithParamInterface<ClosedEdit> {};

}  // namespace

TEST_P(DeclaredOtherwiseWhileClosedTest, OpensInPlaceAndAsACopyShowingEveryStrokeWithTheDamageSaid) {
    const ClosedEdit& edit = GetParam();
    PaintThreeLayers();
    ASSERT_EQ(ZPD_Layer_SetAlpha(handle, ids[1], 100, true), ZPD_OK);
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    RefreshAll();
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    Close();
    EditDefinition(edit.table, edit.from, edit.to);
    const std::string edited = path;

    // As a working copy made for opening, then in place.
    const std::string copy = dir.file("opened-copy.qvdb");
    testing::internal::CaptureStderr();
    ASSERT_EQ(ZPD_CopyDocumentForOpening(edited.c_str(), copy.c_str()), ZPD_COPY_OK);
    for (const std::string& opened : {copy, edited}) {
        SCOPED_TRACE(opened);
        path = opened;
        Open();
        RefreshAll();
        EXPECT_NE(ZPD_GetDocumentDamage(handle), 0) << "the damage is not said";
        EXPECT_EQ(ShownLayers(handle), layers);
        EXPECT_TRUE(Shown() == picture) << "a stroke is not shown";
        Close();
    }
    testing::internal::GetCapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Edits, DeclaredOtherwiseWhileClosedTest, ::testing::ValuesIn(kClosedEdits),
                         [](const ::testing::TestParamInfo<ClosedEdit>& info) { return std::string(info.param.name); });

namespace {
// Whether the other program changes a layer row after the store's write failed.
class ChangedAfterAFailedWriteTest : public ChangedTest, public ::testing::WithParamInterface<bool> {};
}  // namespace

// A failed write is rolled back, which moves SQLite's count of others' commits as another program's
// commit would: the rows tell them apart, so that a copy is never made from a file another program
// changed after the failure.
TEST_P(ChangedAfterAFailedWriteTest, IsFoundByTheRowsAndTheCopyRefusedOrTheCopyShowsWhatIsShown) {
    const bool changed = GetParam();
    PaintThreeLayers();
    testing::internal::CaptureStderr();
    {
        FileSizeLimit full;
        StrokeOn(1, 0x10A040);
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITE_FAILED);
    }
    if (changed) Run("UPDATE Layer SET nAlpha = 7 WHERE layerID = (SELECT min(layerID) FROM Layer)");
    if (!changed) {
        testing::internal::GetCapturedStderr();
        ExpectACopyShowsWhatIsShown();
        return;
    }
    const std::string copy = dir.file("copy.qvdb");
    EXPECT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_READ_FAILED);
    testing::internal::GetCapturedStderr();
    char why[512] = {0};
    ZPD_GetSaveError(why, int(sizeof why));
    EXPECT_NE(std::string(why).find("lacks its layers"), std::string::npos) << why;
    struct stat st {};
    EXPECT_NE(stat(copy.c_str(), &st), 0) << "a refused copy was left at its path";
}

INSTANTIATE_TEST_SUITE_P(Rows, ChangedAfterAFailedWriteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "LayerRowChanged" : "NothingChanged";
                         });
