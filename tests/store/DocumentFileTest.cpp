// Document file: schema of a new file, reopening, upgrades of older files, files that are not
// documents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "StoreTestUtil.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"
#include "TempDir.h"
#include "Unprivileged.h"

using pelorin_test::TempDir;
using store_test::Cell;
using store_test::RawDb;

namespace {

// The schema as SQLite keeps it for the statements the store runs.
const std::vector<std::string> kSchema = {
    "index|StrokesDataInfoIndex1|CREATE INDEX StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID)",
    "index|StrokesDataInfoIndex2|CREATE INDEX StrokesDataInfoIndex2 on StrokesDataInfo(layerID)",
    "index|StrokesDataInfoIndex3|CREATE INDEX StrokesDataInfoIndex3 on "
    "StrokesDataInfo(posX,posY,layerID)",
    "index|StrokesDataInfoIndex4|CREATE INDEX StrokesDataInfoIndex4 on "
    "StrokesDataInfo(layerID,posX,posY,StrokeID)",
    "table|EventDataInfo|CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass "
    "INTEGER,StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 "
    "Double,Para5 Double,Para6 Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom "
    "VARCHAR, PRIMARY KEY(EventIndex))",
    "table|Layer|CREATE TABLE Layer(layerID INTEGER, layerType INTEGER, dOrder Double,bVisible "
    "INTEGER,nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive "
    "INTEGER,bDelete INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER, PRIMARY "
    "KEY(layerID))",
    "table|StrokesDataInfo|CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY "
    "INTEGER,layerID INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY))",
};

// Reads the stored CREATE statements through a connection of its own. The indexes SQLite makes by
// itself for primary keys have no SQL text, so the NULL test leaves them out. Sorting by type and
// then name puts indexes before tables, which is the order kSchema must keep.
std::vector<std::string> Schema(const std::string& path) {
    RawDb raw(path);
    return raw.rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type, name");
}

// Gives one "name:type:default" entry per column in table order, so a test can check positions as
// well as names. A column without a default has NULL there, and joining NULL with || would make
// the whole entry NULL, hence the ifnull. The table name is pasted into the SQL, so pass a plain
// literal.
std::vector<std::string> Columns(const std::string& path, const std::string& table) {
    RawDb raw(path);
    return raw.rows(
        "SELECT name || ':' || type || ':' || ifnull(dflt_value,'') FROM "
        "pragma_table_info('" +
        table + "')");
}

}  // namespace

// The inner blocks close the store before the file is read back, so what is compared is what
// reached the file and not the state of an open connection.
TEST(DocumentFile, NewFileHoldsExactlyTheSchemaAndReopeningChangesNothing) {
    TempDir dir;
    const std::string path = dir.file("new.pel");
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        EXPECT_EQ(db.GetVersion(), 2);  // the tables exist now
        EXPECT_STREQ(db.GetFileName(), path.c_str());
        std::vector<qv_layer_info> layers;
        // Asking for layer -1 means all layers, and an empty table answers -1 just as a missing id
        // does.
        EXPECT_EQ(db.GetLayerInfo(-1, layers), -1);  // no first layer from the store itself
        EXPECT_EQ(db.GetMaxStroke(-1), 0);
        // An open but empty log answers 0; a store that could not open answers -1 to the same
        // call, so the two cases can be told apart.
        EXPECT_EQ(db.GetMaxEventIndex(), 0);
    }
    // The statements are compared as text, so even a changed space or a reordered column in the
    // store's CREATE statements fails here.
    EXPECT_EQ(Schema(path), kSchema);
    auto eventColumns = Columns(path, "EventDataInfo");
    {
        // The second opening meets tables that are already current. It must add no column and no
        // index, which the two comparisons after it check.
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
    }
    EXPECT_EQ(Schema(path), kSchema);
    EXPECT_EQ(Columns(path, "EventDataInfo"), eventColumns);
}

// A column is the same as SQLite takes it: in letters of either case, never cut at a NUL byte (an
// upgrade that took a column in other letters for missing would add it twice and fail).
TEST(DocumentFile, ColumnExistedComparesNamesByTheOneRuleOfNames) {
    TempDir dir;
    CDatabase db(dir.file("c.pel").c_str(), 100);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.ColumnExisted("EventDataInfo", "FileNameFrom"));
    EXPECT_TRUE(db.ColumnExisted("EventDataInfo", "filenamefrom"));
    EXPECT_TRUE(db.ColumnExisted("EventDataInfo", "FILENAMEFROM"));
    // The length of 13 takes in the twelve letters and the NUL after them; without it the string
    // would end at the NUL and be the plain name, which does exist.
    EXPECT_FALSE(db.ColumnExisted("EventDataInfo", std::string("FileNameFrom\0", 13)));
    // Here the part before the NUL, FileName, is itself a column of the table, so a comparison
    // that stopped at the NUL would wrongly answer true.
    EXPECT_FALSE(db.ColumnExisted("EventDataInfo", std::string("FileName\0From", 13)));
    EXPECT_FALSE(db.ColumnExisted("EventDataInfo", "FileName2"));
    // A table that does not exist gives a plain false, the same answer as a missing column.
    EXPECT_FALSE(db.ColumnExisted("NoSuchTable", "layerID"));
}

// Builds a file whose Layer table has nine columns and whose event table ends at Para6, then opens
// it with the store. One row in each table shows that the old values survive and what the added
// columns read as in rows written before them.
TEST(DocumentFile, VersionTwoFileGetsTheColumnsAddedLater) {
    TempDir dir;
    const std::string path = dir.file("old2.pel");
    {
        RawDb raw(path);
        ASSERT_TRUE(
            raw.exec("CREATE TABLE Layer(layerID INTEGER, dOrder Double,bVisible INTEGER,nOffsetX "
                     "INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete "
                     "INTEGER, PRIMARY KEY(layerID));"
                     "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID "
                     "INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY));"
                     "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass "
                     "INTEGER,StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 "
                     "Double,Para4 Double,Para5 Double,Para6 Double, PRIMARY KEY(EventIndex));"
                     "INSERT INTO Layer VALUES(1, 1.0, 1, 3, 4, 200, 0, 1, 0);"
                     "INSERT INTO EventDataInfo VALUES(1, 0.5, 30, 0, 'x', 1, 0, 0, 0, 0, 0);"));
    }
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        for (const char* c : {"Para7", "Para8", "Para9", "FileNameFrom"})
            EXPECT_TRUE(db.ColumnExisted("EventDataInfo", c)) << c;
        for (const char* c : {"layerType", "nWidth", "nHeight", "nLeft", "nTop"})
            EXPECT_TRUE(db.ColumnExisted("Layer", c)) << c;

        myeventinfo ev;
        // The index and the text are set to values the file does not hold, so the checks below can
        // pass only if the reader overwrites both fields.
        ev.EventIndex = 77;
        ev.FileNameFrom = "stale";
        // The search runs downwards from 2 and leaves 2 itself out, so it finds event 1 and
        // returns that index.
        ASSERT_EQ(db.GetLastEventInfo(&ev, 2, false), 1);
        EXPECT_EQ(ev.Para7, 0.0f);
        EXPECT_EQ(ev.Para9, 0.0f);
        EXPECT_EQ(ev.FileName, "x");
        EXPECT_EQ(ev.FileNameFrom, "");  // NULL in the old row

        std::vector<qv_layer_info> layers;
        // The row was inserted with nine values; those keep their meaning (alpha 200, vertical
        // offset 4) while the added type and width read as 0.
        ASSERT_EQ(db.GetLayerInfo(1, layers), 0);
        EXPECT_EQ(layers[0].layerType, 0);
        EXPECT_EQ(layers[0].nAlpha, 200);
        EXPECT_EQ(layers[0].nOffsetY, 4);
        EXPECT_EQ(layers[0].nWidth, 0);
    }
    // The layer columns are appended in the order layerType, nWidth, nHeight, nLeft, nTop.
    auto cols = Columns(path, "Layer");
    // Nine old columns and five added ones make 14. The added ones start at position 9, so
    // layerType is 9, nWidth 10 and nTop 13. A new file has layerType second and nLeft before
    // nWidth, so column positions differ between an upgraded file and a new one.
    ASSERT_EQ(cols.size(), 14u);
    EXPECT_EQ(cols[9], "layerType:INTEGER:0");
    EXPECT_EQ(cols[10], "nWidth:INTEGER:0");
    EXPECT_EQ(cols[13], "nTop:INTEGER:0");
}

// The oldest layout has no Layer table and no layerID on its cells. Opening it must add both, put
// every cell on layer 1, keep only the newest cell at each place and thin out the event log.
TEST(DocumentFile, VersionOneFileIsGivenLayerOneAndCompacted) {
    TempDir dir;
    const std::string path = dir.file("old1.pel");
    {
        RawDb raw(path);
        ASSERT_TRUE(
            raw.exec("CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,getData "
                     "BLOB,PRIMARY KEY(StrokeID,posX,posY));"
                     "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass "
                     "INTEGER,StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 "
                     "Double,Para4 Double,Para5 Double,Para6 Double, PRIMARY KEY(EventIndex));"));
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw.get(), "INSERT INTO StrokesDataInfo VALUES(?,?,?,?)", -1, &st, nullptr);
        // Cell (0,0) at strokes 1, 3, 5; cell (1,0) at stroke 2.
        const int rows[][3] = {{1, 0, 0}, {3, 0, 0}, {5, 0, 0}, {2, 1, 0}};
        for (auto& r : rows) {
            auto cell = Cell(static_cast<unsigned char>(r[0]));
            sqlite3_bind_int(st, 1, r[0]);
            sqlite3_bind_int(st, 2, r[1]);
            sqlite3_bind_int(st, 3, r[2]);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, because the cell lives
            // only for this pass of the loop.
            sqlite3_bind_blob(st, 4, cell.data(), CELL_BYTES, SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A statement that has been stepped refuses new bindings until it is reset, so without
            // this only the first row would be stored.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        // Events of classes 1..11 under stroke numbers up to the newest (5), one above it.
        std::string sql;
        // Event c has index c and class c, all under stroke 4, so the classes left afterwards show
        // directly which ones the upgrade removes.
        for (int c = 1; c <= 11; ++c)
            sql += "INSERT INTO EventDataInfo VALUES(" + std::to_string(c) + ",0," + std::to_string(c) +
                   ",4,'',0,0,0,0,0,0);";
        // This event has class 5, which is removed under stroke 4, but its stroke 6 lies above the
        // newest stored stroke, 5. It must therefore survive.
        sql += "INSERT INTO EventDataInfo VALUES(20,0,5,6,'',0,0,0,0,0,0);";
        ASSERT_TRUE(raw.exec(sql));
    }
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        EXPECT_EQ(db.GetVersion(), 2);
    }
    RawDb raw(path);
    // Place (0,0) was written at strokes 1, 3 and 5 and keeps stroke 5; place (1,0) has only
    // stroke 2 and keeps it. Both rows carry the new layer number 1.
    EXPECT_EQ(raw.rows("SELECT StrokeID, posX, posY, layerID FROM StrokesDataInfo ORDER BY posX"),
              (std::vector<std::string>{"5|0|0|1", "2|1|0|1"}));
    // The layer made for the old cells is visible, active, not deleted and fully opaque at 255,
    // with order 1.0 and zero offsets and bounds. The values stand in the column order of a new
    // file.
    EXPECT_EQ(raw.rows("SELECT * FROM Layer"), (std::vector<std::string>{"1|0|1.0|1|0|0|255|0|1|0|0|0|0|0"}));
    // Classes 4, 5, 8, 10 and 11 are gone from stroke 4. The 5 at the end of the list is event 20,
    // the one above the newest stroke.
    EXPECT_EQ(raw.rows("SELECT EventClass FROM EventDataInfo ORDER BY EventIndex"),
              (std::vector<std::string>{"1", "2", "3", "6", "7", "9", "5"}));
    // Three of the four indexes name layerID, so they can be made only after that column has been
    // added to the old table.
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE "
                      "'StrokesDataInfoIndex%'"),
              "4");
}

// Files that cannot be documents: the store gives up quickly, says why and keeps the file as it
// was (the canvas export's null handle for them is tested with the canvas).
struct BadDocument {
    // Becomes the ending of the test's name, so it may hold only letters, digits and underscores
    // and must differ between cases.
    const char* name;
    // Runs inside the test and not when the list is built, because the path depends on the
    // temporary folder of that test.
    std::function<std::string(const TempDir&)> make;  // returns the path to open
};

// Each case supplies only a path; the expected refusal is the same for all of them.
class BadDocumentTest : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocumentTest, IsRefusedWithAMessageWithoutHanging) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    std::string before;
    // Only a regular file has bytes to compare. For a folder or a path that does not exist the
    // text stays empty, and the comparison at the end is passed over.
    if (std::filesystem::is_regular_file(path)) {
        std::ifstream in(path, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }

    auto start = std::chrono::steady_clock::now();
    {
        // Capturing starts before the constructor runs, since the message is written while the
        // store is being opened.
        testing::internal::CaptureStderr();
        CDatabase db(path.c_str(), 8000);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(db.GetStoreError(), STORE_ERROR_OPEN);
        EXPECT_NE(err.find("cannot open document"), std::string::npos) << err;
        // The message must name the whole path, so that a user with several documents knows which
        // one was refused.
        EXPECT_NE(err.find(path), std::string::npos) << err;
        // A store that did not open refuses work instead of queueing it forever.
        auto cell = Cell(1);
        EXPECT_EQ(db.SaveCellInfo(cell.data(), 0, 0, 1, 1), -1);
        // The answer 1 comes back at once: nothing was queued, so there is nothing to wait for.
        EXPECT_EQ(db.WaitFinfishSaving(), 1);
        std::vector<qv_layer_info> layers;
        EXPECT_EQ(db.GetLayerInfo(-1, layers), -1);
        EXPECT_EQ(db.GetMaxEventIndex(), -1);
    }
    // Taken after the block has ended, so the time covers the opening, the refused calls and the
    // destructor of the store.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // An attempt to open a foreign file must not write a header or tables into it, so it is
    // compared byte for byte.
    if (!before.empty()) {
        std::ifstream in(path, std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(after, before) << "the file must be left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, BadDocumentTest,
    ::testing::Values(BadDocument{"NotADatabase",
                                  [](const TempDir& d) {
                                      // The text runs past 4000 bytes, more than SQLite's 100-byte
                                      // header, so the file is refused for its content and not for
                                      // being short. The temporary stream closes at the end of the
                                      // statement, before the path is handed on.
                                      std::ofstream(d.file("notes.pel")) << "These are my notes, not a drawing.\n"
                                                                         << std::string(4000, 'x');
                                      return d.file("notes.pel");
                                  }},
                      BadDocument{"TinyFile",
                                  [](const TempDir& d) {
                                      // Six bytes that agree with the start of SQLite's own header
                                      // string but end long before the header does.
                                      std::ofstream(d.file("tiny.pel")) << "SQLite";
                                      return d.file("tiny.pel");
                                  }},
                      BadDocument{"Folder", [](const TempDir& d) { return d.path().string(); }},
                      BadDocument{"FolderThatIsAFile",
                                  [](const TempDir& d) {
                                      // A plain file stands where the path needs a folder, so the
                                      // document can be neither found nor made there.
                                      std::ofstream(d.file("plain")) << "x";
                                      return d.file("plain") + "/doc.pel";
                                  }},
                      BadDocument{"MissingFolder", [](const TempDir& d) { return d.file("no/such/folder/doc.pel"); }},
                      BadDocument{"UnwritableSystemFolder",
                                  [](const TempDir&) { return std::string("/proc/pelorin-store-test.pel"); }},
                      BadDocument{"PathLongerThan511Bytes",
                                  [](const TempDir& d) {
                                      // The three parts and two slashes come to 552 characters
                                      // even before the temporary folder is put in front. Each
                                      // part stays below the usual limit of 255 for a single name,
                                      // so it is the total that is too long.
                                      return d.file(std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                                                    std::string(150, 'c'));
                                  }}),
    [](const ::testing::TestParamInfo<BadDocument>& info) { return info.param.name; });

// A drawing its owner may not write is refused, and so is one in a folder that cannot be written,
// where its journal cannot be kept beside it; each says why, and nothing is left in the folder.
TEST(DocumentFile, AReadOnlyDrawingAndOneInAFolderThatCannotBeWrittenAreRefusedSayingWhy) {
    // Root writes through permission bits: the documents are opened as an ordinary user.
    pelorin_test::RunAsUnprivilegedUser([] {
        // The folder is read-only in both passes. With 0444 the file is too, and the message about
        // the file is expected; with 0644 the file could be written and only the missing journal
        // stands in the way.
        for (mode_t fileMode : {0444, 0644}) {
            TempDir dir;
            std::filesystem::create_directory(dir.file("ro"));
            const std::string path = dir.file("ro/doc.pel");
            {
                // The document is made and closed while the folder can still be written; the
                // permissions are taken away only afterwards.
                CDatabase db(path.c_str(), 100);
                ASSERT_TRUE(db.IsOpen());
            }
            chmod(path.c_str(), fileMode);
            chmod(dir.file("ro").c_str(), 0555);
            testing::internal::CaptureStderr();
            {
                CDatabase db(path.c_str(), 100);
                EXPECT_FALSE(db.IsOpen()) << std::oct << fileMode;
            }
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("cannot open document"), std::string::npos) << err;
            EXPECT_NE(
                err.find(fileMode == 0444 ? "the drawing cannot be written: the opener may only read it"
                                          : "the drawing cannot be written: its journal cannot be made beside it"),
                std::string::npos)
                << err;
            EXPECT_EQ(std::filesystem::directory_iterator(dir.file("ro"))->path().filename(), "doc.pel");
            // Removing a file needs write permission on its folder, so without this an ordinary
            // user could not clear the temporary folder.
            chmod(dir.file("ro").c_str(), 0755);
        }
    });
}

TEST(DocumentFile, LongPathIsKeptWhole) {
    // SQLite's own limit on a path with its "-journal" suffix is 512 bytes, so 504 is the
    // longest document path that can be written; longer ones are refused cleanly above.
    const size_t kLength = 504;
    TempDir dir;
    std::string folder = dir.path().string();
    // Each pass adds 31 characters and the last one starts at 463 or less, so the folder ends
    // between 464 and 494 characters long. That leaves room for a slash and a file name.
    while (folder.size() < kLength - 40) {
        folder += "/" + std::string(30, 'f');
        std::filesystem::create_directory(folder);
    }
    std::string path = folder + "/";
    // The padding is what remains after the slash and the four characters of the suffix. A folder
    // of 464 gives 504 - 465 - 4 = 35 letters, one of 494 gives 5, so the name is never empty.
    path += std::string(kLength - path.size() - 4, 'd') + ".pel";
    ASSERT_EQ(path.size(), kLength);
    CDatabase db(path.c_str(), 100);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(std::string(db.GetFileName()), path);
}

TEST(DocumentFile, AnOlderFileHoldingATriggerIsUpgradedInACopyWithoutItAndKeptAsItWas) {
    TempDir dir;
    const std::string path = dir.file("old1.pel");
    {
        RawDb raw(path);
        // Both cells lie at (0,0), so the upgrade has to delete stroke 1, and that is the deletion
        // the trigger would abort.
        ASSERT_TRUE(
            raw.exec("CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,getData "
                     "BLOB,PRIMARY KEY(StrokeID,posX,posY));"
                     "INSERT INTO StrokesDataInfo VALUES(1,0,0,zeroblob(16384));"
                     "INSERT INTO StrokesDataInfo VALUES(2,0,0,zeroblob(16384));"
                     // Something in the file that would refuse the compaction of the upgrade.
                     "CREATE TRIGGER keep BEFORE DELETE ON StrokesDataInfo BEGIN SELECT RAISE(ABORT, "
                     "'kept'); END;"));
    }
    // The trigger has SQL text of its own, so it is part of this list and must appear again in the
    // copy kept aside.
    const auto schemaBefore = Schema(path);
    testing::internal::CaptureStderr();
    {
        CDatabase db(path.c_str(), 100);
        EXPECT_TRUE(db.IsOpen());
        // Opening succeeds, yet the store still reports what it found and where it kept the file
        // as it was. A caller that looks only at IsOpen would miss both.
        EXPECT_EQ(db.GetOpeningDamage(), ZPD_DAMAGE_FOREIGN_OBJECTS);
        EXPECT_EQ(db.GetCheckFindings().keptAside, path + ".damaged");
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("trigger keep was not made by Pelorin"), std::string::npos) << err;
    // The file as it was, beside the one opened, which is upgraded without the trigger.
    EXPECT_EQ(Schema(path + ".damaged"), schemaBefore);
    EXPECT_EQ(RawDb(path + ".damaged").one("SELECT count(*) FROM StrokesDataInfo"), "2");
    RawDb raw(path);
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
    // Stroke 1 was removed by the compaction and stroke 2 was given layer 1, so the upgrade ran to
    // its end once the trigger was out of the way.
    EXPECT_EQ(raw.rows("SELECT StrokeID, layerID FROM StrokesDataInfo"), (std::vector<std::string>{"2|1"}));
}
