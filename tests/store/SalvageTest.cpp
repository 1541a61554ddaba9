// The salvage of a damaged drawing, read from its pages as data: a stored definition is never run
// whatever statements it holds; in-page damage of a drawing of several hundred pages (row ids out
// of order, a payload longer than the file, children pointing elsewhere, an overflow chain into
// itself) ends with every row that can be read and the copy no larger than the file plus a
// little; a damaged entry of the list of tables loses no sound table; what is lost is counted as
// it is; a damaged page size is found from the pages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DrawingPages.h"
#include "DrawingRows.h"
#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/Definition.h"
#include "kestrum/opening/Salvage.h"

namespace fs = std::filesystem;
using namespace drawing_pages;
using drawing_rows::StoredRows;
using kestrum_opening::SalvageReport;
using store_test::RawDb;

namespace {

// How much larger than the file its copy may be (the copy's own pages and keys).
const long long kCopyBoundBytes = 2LL << 20;

class SalvageTest : public testing::Test {
protected:
    // One drawing of several hundred pages for the whole suite: two layers of twenty strokes,
    // each stroke's four cells of noise (four pages each).
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("drawing.qvdb");
        drawing_rows::WriteDrawing(s_drawing, {2, 20}, drawing_rows::NoiseCell);
        s_rows = drawing_rows::ReadRows(s_drawing);
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override {
        path = dir.file("damaged.qvdb");
        fs::copy_file(s_drawing, path);
        ASSERT_GT(fs::file_size(path), 300u * PageSize(path));
    }

    // Salvages the file at path into a fresh copy, as the working copy is written; the answer.
    int Salvage() {
        copy = dir.file("copy.qvdb");
        fs::remove(copy);
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        kestrum_opening::HardenConnection(db, kestrum_opening::ConnectionRole::WriteCopy);
        sqlite3_exec(db, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int rc = kestrum_opening::SalvageFile(fd, db, report, why);
        ::close(fd);
        sqlite3_close(db);
        return rc;
    }

    // The drawing's rows the copy holds unchanged, under their own ids.
    size_t RowsKept() const {
        const StoredRows got = drawing_rows::ReadRows(copy);
        size_t kept = 0;
        for (const auto& r : s_rows) {
            auto it = got.find(r.first);
            if (it != got.end() && it->second == r.second) ++kept;
        }
        return kept;
    }
    static size_t RowsOf(const std::string& table) {
        size_t n = 0;
        for (const auto& r : s_rows) n += r.first.first == table ? 1 : 0;
        return n;
    }

    void ExpectCopyBounded() const {
        EXPECT_LE(static_cast<long long>(fs::file_size(copy)),
                  static_cast<long long>(fs::file_size(path)) + kCopyBoundBytes);
    }

    // Changes the variable-length number at `offset` of a page's cell `cell` (the row id when
    // rowid, the payload size otherwise) to value, in as many bytes as it took.
    void SetCellNumber(long long page, size_t cell, bool rowid, unsigned long long value) {
        std::vector<unsigned char> bytes = ReadPage(path, page);
        unsigned char* p = &bytes[CellOffsets(bytes, page).at(cell)];
        if (rowid) p += VarintLength(p);
        PutVarint(p, VarintLength(p), std::min(value, LargestVarint(VarintLength(p))));
        WritePage(path, page, bytes);
    }

    // Writes a page number at `at` in a page.
    void SetPageNumber(long long page, size_t at, long long number) {
        std::vector<unsigned char> bytes = ReadPage(path, page);
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(number >> (24 - 8 * i));
        WritePage(path, page, bytes);
    }

    // Points child `cell` of an interior page (its right child for cell -1) at another page.
    void SetChild(long long page, int cell, long long child) {
        SetPageNumber(page, cell < 0 ? 8 : CellOffsets(ReadPage(path, page), page).at(size_t(cell)), child);
    }

    void FillPage(long long page, bool noise) {
        std::vector<unsigned char> bytes(PageSize(path), 0);
        std::mt19937 rng(static_cast<uint32_t>(page));
        if (noise)
            for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
        WritePage(path, page, bytes);
    }

    static pelorin_test::TempDir* s_dir;
    static std::string s_drawing;
    static StoredRows s_rows;
    pelorin_test::TempDir dir;
    std::string path, copy, why;
    SalvageReport report;
};

pelorin_test::TempDir* SalvageTest::s_dir = nullptr;
std::string SalvageTest::s_drawing;
StoredRows SalvageTest::s_rows;

}  // namespace

TEST(StoredDefinition, OnlyTheFirstListOfColumnsIsRead) {
    struct Case {
        const char* sql;
        bool read;
        const char* columns;  // names joined by '|'
        int rowidAlias;       // the column that is the rows' id, -1 for none
    } cases[] = {
        {"CREATE TABLE notes(a); COMMIT; ATTACH '/tmp/v.db' AS v; DROP TABLE v.precious; CREATE TABLE b(c)", true, "a",
         -1},
        {"CREATE TABLE t(\"we\"\"ird\", [a b], `c`, 'd' TEXT DEFAULT 'x')", true, "we\"ird|a b|c|d", -1},
        {"CREATE TABLE t(a /* ) , */, -- ), x\n b VARCHAR(10, 2) NOT NULL)", true, "a|b", -1},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, v)", true, "id|v", 0},
        {"CREATE TABLE t(v, id INTEGER, PRIMARY KEY(id))", true, "v|id", 1},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY DESC, v)", true, "id|v", -1},
        {"CREATE TABLE t(id INT PRIMARY KEY, v)", true, "id|v", -1},
        {"CREATE TABLE t(id INTEGER(10) PRIMARY KEY, v)", true, "id|v", -1},
        {"CREATE TABLE t(v, id integer ( 10, 2 ), PRIMARY KEY(id))", true, "v|id", -1},
        {"CREATE TABLE t(a INTEGER, b, PRIMARY KEY(a, b))", true, "a|b", -1},
        {"CREATE TABLE t(k INTEGER PRIMARY KEY AUTOINCREMENT, v)", true, "k|v", 0},
        {"CREATE TABLE t(a COLLATE unknown, b, CHECK (b COLLATE other = 'x'))", true, "a|b", -1},
        {"CREATE TABLE t(a, b", false, "", -1},
        {"CREATE TABLE t AS SELECT 1 AS a", false, "", -1},
        {"CREATE VIRTUAL TABLE t USING fts5(a)", false, "", -1},
        {"CREATE INDEX i ON t(a); CREATE TABLE t(a)", false, "", -1},
        {"", false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        kestrum_opening::DeclaredTable table;
        ASSERT_EQ(kestrum_opening::ReadTableDefinition(c.sql, table), c.read);
        if (!c.read) continue;
        std::string names;
        int alias = -1;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            names += (i ? "|" : "") + table.columns[i].name;
            if (table.columns[i].rowidAlias) alias = int(i);
        }
        EXPECT_EQ(names, c.columns);
        EXPECT_EQ(alias, c.rowidAlias);
    }
    // SQLite reads a stored definition up to a NUL byte: what follows declares nothing.
    kestrum_opening::DeclaredTable cut;
    const std::string stored("CREATE TABLE t(k INTEGER PRIMARY KEY, v)\0 WITHOUT ROWID", 55);
    ASSERT_TRUE(kestrum_opening::ReadTableDefinition(stored, cut));
    EXPECT_FALSE(cut.withoutRowid);
    EXPECT_TRUE(cut.columns[0].rowidAlias);
}

// Definitions SQLite would run something of, or refuses: each is read as declaring no list of
// columns, and nothing runs (a query that would never end is not begun).
TEST(StoredDefinition, NothingOfADefinitionRunsAndOneSqliteRefusesDeclaresNoColumns) {
    struct Case {
        const char* name;
        const char* sql;
        bool virtualTable;
    } cases[] = {
        {"MadeFromAQueryWithoutEnd",
         "CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n", false},
        {"Virtual", "CREATE VIRTUAL TABLE t USING fts5(a)", true},
        {"Temporary", "CREATE TEMP TABLE t(a) ; CREATE TABLE u AS SELECT 1", false},
        {"AView", "CREATE VIEW t AS SELECT 1", false},
        {"ATrigger", "CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END", false},
        {"AnIndexOfItsOwn", "CREATE TABLE t(a, b, UNIQUE(a)); CREATE INDEX i ON t(b)", false},
        {"AnUnknownFunction", "CREATE TABLE t(a CHECK (nosuch(a)))", false},
        {"AnUnknownColumn", "CREATE TABLE t(a CHECK (b > 0))", false},
        {"TwoColumnsOfOneName", "CREATE TABLE t(a, A)", false},
        {"AReservedName", "CREATE TABLE sqlite_stat1(tbl, idx, stat)", false},
        {"ANameTwice", "CREATE TABLE t(a); CREATE TABLE t(b)", false},
    };
    std::string why;
    const std::unique_ptr<kestrum_opening::DefinitionReader> reader = kestrum_opening::DefinitionReader::Open(why);
    ASSERT_NE(reader, nullptr) << why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestrum_opening::DeclaredTable table;
        const bool read = reader->Read(c.sql, table);
        // (a temporary table is read, its columns the first statement's; a table with a unique
        // column, whose index SQLite makes itself, too)
        const bool expected = std::string(c.name) == "Temporary" || std::string(c.name) == "AnIndexOfItsOwn" ||
                              std::string(c.name) == "ANameTwice";
        EXPECT_EQ(read, expected);
        EXPECT_EQ(table.virtualTable, c.virtualTable);
    }
    // Each definition is gone before the next: one of the same name is read again.
    kestrum_opening::DeclaredTable again;
    ASSERT_TRUE(reader->Read("CREATE TABLE t(x, y)", again));
    EXPECT_EQ(again.columns.size(), 2u);
}

// The value a row written before a column was added holds in it is SQLite's own reading of such a
// row: a file with one row, whose definition is then given columns with defaults of every
// spelling, read by SQLite, against the reader's value of each default.
TEST(StoredDefinition, DefaultsAreWhatSqliteReadsInARowWrittenBefore) {
    const char* const defaults[] = {
        "-5",
        "2.5e1",
        "'it''s'",
        "x'00ff'",
        "(1 + 1)",
        "(5)",
        "foo",
        "\"bar\"",
        "(-(-3))",
        "(CAST('7' AS INTEGER))",
        "(abs(-2))",
        "TRUE",
        "false",
        "CURRENT_TIME",
        "(5 NOT NULL)",
        "('x' COLLATE nocase)",
        "+4.5",
        "NULL",
        "(x'0102' || 'a')",
        "0x10",
        "-9223372036854775808",
        "(+'t')",
        "1e999",
    };
    pelorin_test::TempDir dir;
    const std::string path = dir.file("defaults.db");
    ASSERT_TRUE(RawDb(path).exec("CREATE TABLE t(a); INSERT INTO t VALUES(1)"));
    std::string columns = "a";
    for (size_t i = 0; i < sizeof defaults / sizeof *defaults; ++i)
        columns += ", c" + std::to_string(i) + " DEFAULT " + defaults[i];
    const std::string sql = "CREATE TABLE t(" + columns + ")";
    ASSERT_TRUE(ChangeSchema(path, "UPDATE sqlite_master SET sql = " + Literal(sql) + " WHERE name = 't'"));
    std::string why;
    const std::unique_ptr<kestrum_opening::DefinitionReader> reader = kestrum_opening::DefinitionReader::Open(why);
    ASSERT_NE(reader, nullptr) << why;
    kestrum_opening::DeclaredTable table;
    ASSERT_TRUE(reader->Read(sql, table));
    ASSERT_EQ(table.columns.size(), 1 + sizeof defaults / sizeof *defaults);
    EXPECT_FALSE(table.columns[0].defaultText.has_value());
    for (size_t i = 0; i < sizeof defaults / sizeof *defaults; ++i) {
        SCOPED_TRACE(defaults[i]);
        const std::string column = "c" + std::to_string(i);
        const std::string sqlite =
            RawDb(path).one("SELECT typeof(" + column + ") || ':' || quote(" + column + ") FROM t");
        ASSERT_TRUE(table.columns[i + 1].defaultText.has_value());
        const kestrum_opening::Literal v = reader->DefaultValue(*table.columns[i + 1].defaultText);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(?) || ':' || quote(?)", -1, &st, nullptr), SQLITE_OK);
        for (int at : {1, 2}) {
            switch (v.kind) {
            case kestrum_opening::Field::Integer:
                sqlite3_bind_int64(st, at, v.integer);
                break;
            case kestrum_opening::Field::Real:
                sqlite3_bind_double(st, at, v.real);
                break;
            case kestrum_opening::Field::Text:
                sqlite3_bind_text(st, at, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            case kestrum_opening::Field::Blob:
                sqlite3_bind_blob(st, at, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            case kestrum_opening::Field::Null:
                break;
            }
        }
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const std::string ours(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(ours, sqlite);
    }
}

// The column the reader takes for the rows' id is the one SQLite makes it, however its type is
// spelt: sizes, quotes, comments, and the words GENERATED and ALWAYS, which SQLite reads as part
// of a type and takes off again only at the end of a long enough one.
TEST(StoredDefinition, TheRowsIdIsTheKeySqliteMakesIt) {
    const char* const keys[] = {
        "k INTEGER PRIMARY KEY",
        "k integer primary key",
        "k INTEGER(10) PRIMARY KEY",
        "k INTEGER /* ( */ (10) PRIMARY KEY",
        "k \"INTEGER\" PRIMARY KEY",
        "k [INTEGER] PRIMARY KEY",
        "k 'INTEGER' PRIMARY KEY",
        "k \"INTEGER\" foo PRIMARY KEY",
        "k [INTEGER] [x] PRIMARY KEY",
        "k INTEGER /*x*/ PRIMARY KEY",
        "k INTEGER --x\n PRIMARY KEY",
        "k INTEGER KEY PRIMARY KEY",
        "k INT PRIMARY KEY",
        "k INTEGER GENERATED PRIMARY KEY",
        "k INTEGER ALWAYS PRIMARY KEY",
        "k INTEGER   ALWAYS PRIMARY KEY",
        "k INTEGER GENERATED ALWAYS PRIMARY KEY",
        "k integer generated  always primary key",
        "k INTEGER /*abcdefgh*/ ALWAYS PRIMARY KEY",
        "k INTEGER /* */ GENERATED ALWAYS PRIMARY KEY",
        "k \"INTEGER\" ALWAYS PRIMARY KEY",
        "k \"INTEGER   \" ALWAYS PRIMARY KEY",
        "k \"INTEGER\"ALWAYSALWAYS PRIMARY KEY",
        "k GENERATED ALWAYS PRIMARY KEY",
        "k INTEGER PRIMARY KEY DESC",
        "k INTEGER, PRIMARY KEY(k)",
        "k INTEGER(10), PRIMARY KEY(k)",
        "k INTEGER GENERATED, PRIMARY KEY(k)",
        "k INTEGER   ALWAYS, PRIMARY KEY(k)",
        "k INTEGER DEFERRABLE PRIMARY KEY",
        "k INTEGER DEFERRABLE INITIALLY DEFERRED PRIMARY KEY",
        "k INTEGER NOT DEFERRABLE PRIMARY KEY",
    };
    for (const char* key : keys) {
        const std::string sql = std::string("CREATE TABLE t(") + key + (std::strstr(key, ", ") ? "" : ", v") + ")";
        SCOPED_TRACE(sql);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        const bool made = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db, "INSERT INTO t(k) VALUES(NULL)", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        bool rowsId = false;
        if (made && sqlite3_prepare_v2(db, "SELECT k IS NOT NULL FROM t", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rowsId = sqlite3_column_int(st, 0) != 0;
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_TRUE(made);
        kestrum_opening::DeclaredTable table;
        ASSERT_TRUE(kestrum_opening::ReadTableDefinition(sql, table));
        ASSERT_FALSE(table.columns.empty());
        EXPECT_EQ(table.columns[0].rowidAlias, rowsId);
    }
}

// A definition's generated columns, whose values an expression computes (a virtual one's have
// no field in the records), and its CHECKs, in any of the places SQL lets them stand; the same
// words as names or in texts declare neither.
TEST(StoredDefinition, GeneratedColumnsAndChecksAreRead) {
    struct Case {
        const char* name;
        const char* sql;
        const char* generated;  // per column: '-' none, 'V' virtual, 'S' stored
        bool checked;
    } cases[] = {
        {"VirtualByDefault", "CREATE TABLE t(a, b AS (a + 1), c)", "-V-", false},
        {"StoredWithTypeAndNotNull", "CREATE TABLE t(a, b INTEGER GENERATED ALWAYS AS (a * 2) STORED NOT NULL)", "-S",
         false},
        {"BothKinds", "CREATE TABLE t(a, b AS (a) VIRTUAL, c TEXT AS (upper(a)) stored)", "-VS", false},
        {"ColumnCheck", "CREATE TABLE t(a CHECK (a > 0), b)", "--", true},
        {"NamedTableCheck", "CREATE TABLE t(a, b, CONSTRAINT c CHECK (a < b))", "--", true},
        {"TableCheck", "CREATE TABLE t(a, CHECK (a))", "-", true},
        {"WordsAsNamesAndTexts", "CREATE TABLE t(\"AS\" TEXT, stored, c DEFAULT 'AS (1) CHECK (0)')", "---", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestrum_opening::DeclaredTable table;
        ASSERT_TRUE(kestrum_opening::ReadTableDefinition(c.sql, table));
        std::string generated;
        for (const kestrum_opening::DeclaredColumn& column : table.columns)
            generated += column.generated == kestrum_opening::DeclaredColumn::Generated::Virtual  ? 'V'
                         : column.generated == kestrum_opening::DeclaredColumn::Generated::Stored ? 'S'
                                                                                                  : '-';
        EXPECT_EQ(generated, c.generated);
        EXPECT_EQ(table.checked, c.checked);
    }
}

// Every kind of stored definition holding more statements: an attach that writes, VACUUM INTO,
// PRAGMA writable_schema, a second CREATE. None runs: the other database keeps its table, no file
// appears, the copy holds the store's tables and the extra table's columns, nothing else.
TEST_F(SalvageTest, NoStoredStatementRuns) {
    const std::string victim = dir.file("victim.db");
    ASSERT_TRUE(RawDb(victim).exec("CREATE TABLE precious(x); INSERT INTO precious VALUES(1)"));
    const std::string created = dir.file("created.db");
    const std::string tails[] = {
        "; COMMIT; ATTACH '" + victim + "' AS v; DROP TABLE v.precious; DETACH v; BEGIN",
        "; COMMIT; VACUUM INTO '" + created + "'; BEGIN",
        "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'planted'",
        "; CREATE TABLE planted(x)",
    };
    std::string sql =
        "CREATE TABLE notes(a); CREATE INDEX notes_a ON notes(a); CREATE VIEW seen AS SELECT 1;"
        "CREATE TRIGGER fired AFTER INSERT ON notes BEGIN SELECT 1; END;";
    ASSERT_TRUE(RawDb(path).exec(sql));
    std::string appended;
    int n = 0;
    for (const char* name : {"notes", "notes_a", "seen", "fired", "Layer"})
        appended +=
            "UPDATE sqlite_master SET sql = sql || " + Literal(tails[n++ % 4]) + " WHERE name = '" + name + "';";
    ASSERT_TRUE(ChangeSchema(path, appended));

    ASSERT_EQ(Salvage(), 0) << why;
    EXPECT_EQ(RawDb(victim).one("SELECT count(*) FROM precious"), "1");
    EXPECT_FALSE(fs::exists(created));
    EXPECT_EQ(RawDb(copy).rows("SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                               "ORDER BY name"),
              (std::vector<std::string>{"table EventDataInfo", "table HistoryPosition", "table Layer",
                                        "table StrokesDataInfo", "table notes"}));
    EXPECT_EQ(RawDb(copy).one("SELECT group_concat(name) FROM pragma_table_info('notes')"), "a");
    EXPECT_EQ(report.leftOut, (std::vector<std::string>{"index notes_a", "view seen", "trigger fired"}));
    EXPECT_EQ(RowsKept(), s_rows.size());
    EXPECT_FALSE(report.AnythingLost());
}

// In-page edits of the drawing's tables: each salvage ends, keeps every row the edit left
// readable, counts the rows whose own content or id it lost, and no page (every child pointed
// elsewhere is found among the pages no tree reached).
TEST_F(SalvageTest, InPageEditsEndWithEveryReadableRowAndTheCopyBounded) {
    struct Edit {
        std::string name;
        std::function<void()> apply;
        long long rowsLost;  // rows the copy cannot hold as they were
        size_t keptUnmoved;  // the drawing's rows kept under their own ids
    };
    std::vector<Edit> edits;
    for (const std::string table : {"StrokesDataInfo", "EventDataInfo"}) {
        const std::vector<long long> leaves = PagesOf(s_drawing, table, "leaf");
        const std::vector<long long> interior = PagesOf(s_drawing, table, "internal");
        const std::string other = table == "StrokesDataInfo" ? "EventDataInfo" : "StrokesDataInfo";
        ASSERT_GE(leaves.size(), 3u) << table;
        ASSERT_FALSE(interior.empty()) << table;
        const long long leaf = leaves.back();
        const size_t last = RowIdsOn(s_drawing, leaf).size() - 1;
        const size_t all = s_rows.size();
        edits.push_back({table + ": a row id made smaller, one another row holds",
                         [=] { SetCellNumber(leaf, last, true, 1); }, 1, all - 1});
        edits.push_back(
            {table + ": a row id made larger than any", [=] { SetCellNumber(leaf, last, true, ~0ULL); }, 0, all - 1});
        edits.push_back({table + ": a child pointing to another table's page",
                         [=] { SetChild(interior[0], 0, PagesOf(s_drawing, other, "leaf")[0]); }, 0, all});
        edits.push_back(
            {table + ": a child pointing to its own page", [=] { SetChild(interior[0], 0, interior[0]); }, 0, all});
        edits.push_back(
            {table + ": a child past the end of the file", [=] { SetChild(interior[0], -1, 1 << 30); }, 0, all});
    }
    const long long cellsLeaf = PagesOf(s_drawing, "StrokesDataInfo", "leaf")[0];
    edits.push_back({"a payload length larger than the file", [=] { SetCellNumber(cellsLeaf, 0, false, ~0ULL); }, 1,
                     s_rows.size() - 1});
    const long long overflow = PagesOf(s_drawing, "StrokesDataInfo", "overflow")[0];
    edits.push_back(
        {"an overflow chain into itself", [=] { SetPageNumber(overflow, 0, overflow); }, 1, s_rows.size() - 1});

    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        fs::remove(path);
        fs::copy_file(s_drawing, path);
        e.apply();
        ASSERT_EQ(Salvage(), 0) << why;
        EXPECT_EQ(report.rowsLost, e.rowsLost);
        EXPECT_EQ(report.pagesLost, 0);
        EXPECT_EQ(report.rowsCopied, static_cast<long long>(s_rows.size()) - e.rowsLost);
        EXPECT_EQ(RowsKept(), e.keptUnmoved);
        ExpectCopyBounded();
    }
}

// A row id made smaller at the end of a leaf, the next leaf unreadable: the reading that went
// back to the same rows for ever ends, each row once, the lost page and row counted.
TEST_F(SalvageTest, ARowIdGoingBackBeforeAnUnreadablePageEnds) {
    const std::vector<long long> leaves = PagesOf(s_drawing, "EventDataInfo", "leaf");
    ASSERT_GE(leaves.size(), 3u);
    SetCellNumber(leaves[1], RowIdsOn(s_drawing, leaves[1]).size() - 1, true, 5);
    FillPage(leaves[2], false);
    ASSERT_EQ(Salvage(), 0) << why;
    const size_t unreadable = RowIdsOn(s_drawing, leaves[2]).size();
    EXPECT_EQ(report.rowsLost, 1);
    EXPECT_EQ(report.pagesLost, 1);
    EXPECT_EQ(RowsKept(), s_rows.size() - 1 - unreadable);
    EXPECT_EQ(report.rowsCopied, static_cast<long long>(RowsKept()));
    ExpectCopyBounded();
}

// A damaged entry of the list of tables or lost pages of a table: the rows still in the file's
// sound pages are found, and what is lost is counted as it is ("0 lost" only when nothing was).
TEST_F(SalvageTest, RowsOfADamagedEntryAreFoundAndLossesCountedTruly) {
    const std::vector<long long> leaves = PagesOf(s_drawing, "StrokesDataInfo", "leaf");
    const size_t cells = RowsOf("StrokesDataInfo");
    {
        SCOPED_TRACE("the root page of the cells' table named wrong");
        ASSERT_TRUE(SetRootPage(path, "StrokesDataInfo", 9999));
        ASSERT_EQ(Salvage(), 0) << why;
        EXPECT_EQ(RowsKept(), s_rows.size());
        EXPECT_EQ(report.rowsFromLostPages, static_cast<long long>(cells));
        EXPECT_FALSE(report.AnythingLost());
    }
    {
        SCOPED_TRACE("half of the first page zeroed");
        fs::remove(path);
        fs::copy_file(s_drawing, path);
        const unsigned half = PageSize(path) / 2;
        WriteAt(path, half, std::vector<unsigned char>(half, 0));
        ASSERT_EQ(Salvage(), 0) << why;
        EXPECT_EQ(RowsKept(), s_rows.size());
        EXPECT_GT(report.schemaEntriesLost, 0);
        EXPECT_GT(report.rowsFromLostPages, 0);
        EXPECT_FALSE(report.AnythingLost());
    }
    {
        SCOPED_TRACE("two leaves of the cells' table overwritten");
        fs::remove(path);
        fs::copy_file(s_drawing, path);
        FillPage(leaves[1], false);
        FillPage(leaves[3], true);
        ASSERT_EQ(Salvage(), 0) << why;
        const size_t gone = RowIdsOn(s_drawing, leaves[1]).size() + RowIdsOn(s_drawing, leaves[3]).size();
        EXPECT_EQ(RowsKept(), s_rows.size() - gone);
        EXPECT_EQ(report.rowsCopied, static_cast<long long>(s_rows.size() - gone));
        EXPECT_EQ(report.pagesLost, 2);
        EXPECT_TRUE(report.AnythingLost());
    }
}

TEST_F(SalvageTest, ADamagedPageSizeIsFoundFromThePages) {
    for (unsigned char high : {0x00, 0x20, 0x03}) {  // none, 8192, 768
        SCOPED_TRACE(int(high));
        fs::remove(path);
        fs::copy_file(s_drawing, path);
        WriteAt(path, 16, {high, 0x00});
        ASSERT_EQ(Salvage(), 0) << why;
        EXPECT_EQ(RowsKept(), s_rows.size());
        EXPECT_FALSE(report.AnythingLost());
    }
}

// A file whose rows would take more room in the copy than in the file (the cells' table of the
// file without its key, of many small rows): the copy stops at its limit, the rows it could not
// take counted.
TEST_F(SalvageTest, TheCopyStaysWithinTheFilesSize) {
    fs::remove(path);
    ASSERT_TRUE(RawDb(path).exec(
        "CREATE TABLE StrokesDataInfo(StrokeID INTEGER, posX INTEGER, posY INTEGER, layerID INTEGER, getData BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
        "INSERT INTO StrokesDataInfo SELECT i, i % 1000, i / 1000, 1, x'00' FROM n"));
    ASSERT_EQ(Salvage(), 0) << why;
    ExpectCopyBounded();
    EXPECT_GT(report.rowsLost, 0);
    EXPECT_EQ(report.rowsCopied + report.rowsLost, 400000);
}

// A list of tables that names one table's tree twice: the table twice, or two tables with one
// root page (another table's, or a store table's given the root of one of the store's), each
// with one of its pages damaged so that it is salvaged. Every row is read, and nothing is said
// lost: a page read by one walk is lost to none.
TEST_F(SalvageTest, ATreeNamedTwiceIsReadOnceAndNothingIsSaidLost) {
    struct Case {
        const char* name;
        std::string sql;
    } cases[] = {
        {"the cells' table listed twice",
         "INSERT INTO sqlite_master SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master WHERE name = "
         "'StrokesDataInfo'"},
        {"the history listed twice, in another letter case",
         "INSERT INTO sqlite_master SELECT type, upper(name), upper(tbl_name), rootpage, sql FROM sqlite_master "
         "WHERE name = 'EventDataInfo'"},
        {"another table with the cells' root page",
         "INSERT INTO sqlite_master SELECT 'table', 'notes', 'notes', rootpage, 'CREATE TABLE notes(a)' FROM "
         "sqlite_master WHERE name = 'StrokesDataInfo'"},
        {"every store table listed twice",
         "INSERT INTO sqlite_master SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master WHERE type = "
         "'table'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::copy_file(s_drawing, path);
        ASSERT_TRUE(ChangeSchema(path, c.sql));
        TurnOverHeaderByte(path, 21);
        ASSERT_EQ(Salvage(), 0) << why;
        EXPECT_EQ(RowsKept(), s_rows.size());
        EXPECT_EQ(report.rowsCopied, static_cast<long long>(s_rows.size()));
        EXPECT_EQ(report.pagesLost, 0);
        EXPECT_EQ(report.rowsLost, 0);
        EXPECT_EQ(report.tablesLost, std::vector<std::string>());
        EXPECT_FALSE(report.AnythingLost());
    }
}
