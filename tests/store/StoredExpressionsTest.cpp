// A drawing holding expressions SQLite runs on its rows (a generated column, virtual or stored,
// with or without a type or NOT NULL; a CHECK), on a table of the store's or one of the drawing's
// own, opened through the open in place and through the copy export. Each expression either raises
// an error or takes far longer, over the drawing's rows, than the tests' limit: an open that ends
// has evaluated none. Every cell is kept, the expression is left out and said, and the drawing
// opened again holds none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OpeningRoutes.h"
#include "TempDir.h"

using namespace opening_test;
namespace fs = std::filesystem;

namespace {

enum class Table { Strokes, Layer, Notes };
// How the expression shows that it ran: by an error, or by the time it takes (30 MB of text made
// and rewritten for each row, well past the tests' limit over the rows of the table).
enum class Cost { Error, Slow };

struct Expression {
    const char* name;
    Table table;
    // The column's declaration, "{}" standing for its expression; a CHECK when column is null.
    const char* column;
    const char* declaration;
    Cost cost;
};

const Expression kCases[] = {
    {"StrokesLayerVirtualIntegerSlow", Table::Strokes, "layerID", "INTEGER AS ({}) VIRTUAL", Cost::Slow},
    {"StrokesLayerVirtualNotNullError", Table::Strokes, "layerID", "AS ({}) VIRTUAL NOT NULL", Cost::Error},
    {"StrokesLayerStoredIntegerSlow", Table::Strokes, "layerID", "INTEGER GENERATED ALWAYS AS ({}) STORED", Cost::Slow},
    {"LayerAlphaVirtualUntypedSlow", Table::Layer, "nAlpha", "AS ({})", Cost::Slow},
    {"LayerAlphaVirtualIntegerError", Table::Layer, "nAlpha", "INTEGER AS ({}) VIRTUAL", Cost::Error},
    {"NotesVirtualIntegerSlow", Table::Notes, "b", "INTEGER AS ({}) VIRTUAL", Cost::Slow},
    {"NotesVirtualUntypedError", Table::Notes, "b", "AS ({}) VIRTUAL", Cost::Error},
    {"NotesStoredNotNullSlow", Table::Notes, "b", "INTEGER AS ({}) STORED NOT NULL", Cost::Slow},
    {"NotesCheckSlow", Table::Notes, nullptr, "CHECK ({} IS NOT NULL)", Cost::Slow},
    {"StrokesCheckError", Table::Strokes, nullptr, "CHECK ({} IS NOT NULL)", Cost::Error},
};

const char* TableName(Table t) {
    return t == Table::Strokes ? "StrokesDataInfo" : t == Table::Layer ? "Layer" : "notes";
}

// The column each row's expression reads, and the value it gives (the one the rows held).
const char* RowColumn(Table t) { return t == Table::Strokes ? "StrokeID" : t == Table::Layer ? "layerID" : "a"; }
const char* Value(Table t) { return t == Table::Strokes ? "1 + StrokeID % 2" : t == Table::Layer ? "255" : "a + 1"; }

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// The expression of the case, giving Value; evaluated, it shows it ran.
std::string Hostile(const Expression& c) {
    const std::string row = RowColumn(c.table);
    const std::string cost = c.cost == Cost::Error
                                 ? "abs(-9223372036854775807 - 1 + " + row + " - " + row + ")"
                                 : "length(replace(hex(zeroblob(30000000 + " + row + " - " + row + ")), '0', 'ab'))";
    return cost + " * 0 + " + Value(c.table);
}

// The table's definition with the case's declaration holding expression.
std::string Definition(const Expression& c, const std::string& expression) {
    const std::string declared = Replaced(c.declaration, "{}", expression);
    if (c.table == Table::Notes)
        return c.column ? "CREATE TABLE notes(a INTEGER, b " + declared + ")"
                        : "CREATE TABLE notes(a INTEGER, b INTEGER, " + declared + ")";
    const std::string create =
        c.table == Table::Strokes ? "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,"
                                    "layerID INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY))"
                                  : "CREATE TABLE Layer(layerID INTEGER, layerType INTEGER, dOrder Double,"
                                    "bVisible INTEGER,nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,"
                                    "bActive INTEGER,bDelete INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,"
                                    "nHeight INTEGER, PRIMARY KEY(layerID))";
    if (c.column == nullptr) return Replaced(create, "PRIMARY KEY", declared + ", PRIMARY KEY");
    return Replaced(create, std::string(c.column) + " INTEGER", std::string(c.column) + " " + declared);
}

// Gives the drawing at path the case's expression: the table is made again with it, cheap, and
// filled (its values computed as the rows held them), then its stored definition given the hostile
// one, as another program writes it.
bool AddExpression(const std::string& path, const Expression& c) {
    RawDb raw(path);
    const std::string table = TableName(c.table);
    bool ok = true;
    if (c.table == Table::Notes) {
        ok = raw.exec(Definition(c, std::string("0 + ") + Value(c.table))) &&
             raw.exec(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO notes(a) SELECT i FROM n");
    } else {
        // (the store's other columns copied; the case's column computed)
        std::string columns;
        for (const std::string& name : raw.rows("SELECT name FROM pragma_table_info('" + table + "')"))
            if (c.column == nullptr || name != c.column) columns += (columns.empty() ? "" : ", ") + name;
        ok = raw.exec("ALTER TABLE " + table + " RENAME TO old") &&
             raw.exec(Definition(c, std::string("0 + ") + Value(c.table))) &&
             raw.exec("INSERT INTO " + table + "(" + columns + ") SELECT " + columns + " FROM old") &&
             raw.exec("DROP TABLE old");
        // Enough layers for their expressions to take long.
        if (ok && c.table == Table::Layer)
            ok = raw.exec(
                "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                "INSERT INTO Layer(layerID, layerType, dOrder, bVisible, nOffsetX, nOffsetY, nMethod, "
                "bActive, bDelete, nLeft, nTop, nWidth, nHeight) SELECT i, 0, i, 1, 0, 0, 0, 0, 0, 0, 0, "
                "0, 0 FROM n");
    }
    if (!ok || !raw.exec("PRAGMA writable_schema = ON")) return false;
    sqlite3_stmt* st = nullptr;
    const std::string hostile = Definition(c, Hostile(c));
    ok =
        sqlite3_prepare_v2(raw.get(), "UPDATE sqlite_master SET sql = ? WHERE name = ?", -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, hostile.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(raw.get()) == 1;
    }
    sqlite3_finalize(st);
    return ok && raw.exec("PRAGMA writable_schema = OFF");
}

// The cells as their strokes hold them, their layers aside: a virtual column's values are not in
// the file, and cells whose layer is unknown are set aside by the store, kept beside the others.
std::vector<std::string> Strokes(const std::string& path) {
    RawDb raw(path);
    std::string all;
    for (const std::string& table :
         raw.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'StrokesDataInfo%'"))
        all += (all.empty() ? "" : " UNION ALL ") + std::string("SELECT StrokeID, posX, posY, hex(getData) FROM \"") +
               table + "\"";
    return raw.rows(all + " ORDER BY 1, 2, 3");
}

// What of the drawing at path still declares an expression of the cases'.
std::vector<std::string> ExpressionsHeld(const std::string& path) {
    return RawDb(path).rows(
        "SELECT name FROM sqlite_master WHERE sql LIKE '%zeroblob%' OR sql LIKE '%9223372036854775807%' UNION ALL "
        "SELECT m.name || '.' || x.name FROM sqlite_master m, pragma_table_xinfo(m.name) x WHERE m.type = 'table' "
        "AND x.hidden IN (2, 3)");
}

class StoredExpressions : public testing::TestWithParam<Expression> {
protected:
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("drawing.qvdb");
        MakeDrawing(s_drawing, 200);
        s_strokes = Strokes(s_drawing);
    }
    static void TearDownTestSuite() { delete s_dir; }

    pelorin_test::TempDir dir;
    static pelorin_test::TempDir* s_dir;
    static std::string s_drawing;
    static std::vector<std::string> s_strokes;
};

pelorin_test::TempDir* StoredExpressions::s_dir = nullptr;
std::string StoredExpressions::s_drawing;
std::vector<std::string> StoredExpressions::s_strokes;

std::string CaseName(const testing::TestParamInfo<Expression>& info) { return info.param.name; }

}  // namespace

TEST_P(StoredExpressions, EachOpenEndsWithoutRunningItKeepsEveryStrokeAndSaysItWasLeftOut) {
    const Expression& c = GetParam();
    const std::string table = TableName(c.table);
    const std::string type = c.column ? "generated column" : "check of table";
    const std::string name = c.column ? std::string(c.column) + " of table " + table : table;
    for (Route route : Routes()) {
        SCOPED_TRACE(RouteName(route));
        const std::string path = dir.file(route == Route::InPlace ? "in-place.qvdb" : "export.qvdb");
        fs::copy_file(s_drawing, path);
        ASSERT_TRUE(AddExpression(path, c));
        ASSERT_EQ(ExpressionsHeld(path).empty(), false);
        const RouteRun run = OpenByRoute(route, path);
        ASSERT_TRUE(run.ended) << "the open did not end (the expression ran), or crashed";
        ASSERT_TRUE(run.opened) << run.said.substr(0, 4096);
        EXPECT_EQ(Strokes(run.file), s_strokes) << run.said.substr(0, 4096);
        EXPECT_EQ(ExpressionsHeld(run.file), std::vector<std::string>());
        EXPECT_NE(run.said.find("its " + type + " " + name + " was not made by Pelorin; it is left out"),
                  std::string::npos)
            << run.said.substr(0, 4096);
        EXPECT_EQ(RawDb(run.file).rows("SELECT name FROM FileCheckFindings WHERE finding = 'leftOut' AND type = '" +
                                       type + "'"),
                  std::vector<std::string>{name});
        // Opened again, it holds nothing to run, and says nothing more is left out.
        const RouteRun again = OpenByRoute(Route::InPlace, run.file);
        ASSERT_TRUE(again.ended);
        EXPECT_TRUE(again.opened) << again.said.substr(0, 4096);
        EXPECT_EQ(Strokes(run.file), s_strokes);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, StoredExpressions, testing::ValuesIn(kCases), CaseName);
