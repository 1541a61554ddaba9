// Names a hostile author gives the objects of a drawing, opened by the library in place and from
// the copy export: a store table's name followed by a NUL byte and anything, or with one inside
// (an entry beside the store's own, or the store's own entry renamed so), names holding escape
// sequences, line breaks, bells, C1 and direction controls or bytes that are no UTF-8 (a trigger, a
// view, a table, an index, a column of a store table, an entry of the list), a store table's name
// in other letters, a name of 64 KiB, an empty name. Each drawing opens; an object whose name is no
// store object's is left out and said; a name in other letters is the store's own; whatever the
// library says on standard error and stores in the copy's findings is printable, of bounded
// length, and forges no line of its own.
#include <string>
#include <tuple>
#include <vector>

#include "DrawingPages.h"
#include "HostileDrawingSuite.h"
#include "SaidText.h"

using namespace canvas_test;
using drawing_pages::ChangeSchema;
using drawing_pages::SqlBytes;
using said_text::Unsayable;
using store_test::RawDb;

namespace {

// The most bytes a name is said in, and a line the library writes besides its path.
const size_t kSaidNameBytes = 200;
const size_t kLineBytes = 1024;
const char kCutMark[] = "\xe2\x80\xa6";

// How the name is put in the drawing.
enum class Place {
    BesideEntry,   // an entry of the list of tables beside the store's, for a table of its own
    RenamedEntry,  // the store table's own entry given the name
    Trigger,       // a trigger on the cells' table
    View,
    Table,        // a table of its own
    Index,        // an index on the cells' table
    LayerColumn,  // the column nAlpha of the layers' table renamed
    // the entry's type in capitals (SQLite reads "TRIGGER" as "trigger"): of a trigger of the name,
    // of the store table's own entry in a file whose header is damaged (read row by row)
    TriggerTypedInCapitals,
    TableTypedInCapitals,
    // the entry of an object of the name given its name (and its table's) in capitals: SQLite
    // takes the entry for the object its definition names
    TriggerEntryInCapitals,
    IndexEntryInCapitals,
    TableEntryInCapitals,
};

struct Case {
    const char* name;
    std::string hostile;  // the name, its bytes
    Place place;
    const char* table;  // the store table renamed (RenamedEntry)
    std::string said;   // what is said of it (its type and name, as said), "" for nothing
    bool cellsKept;     // every cell of the drawing is in the file opened
};

// name as a quoted SQL identifier (it holds no NUL byte).
std::string Identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Puts the case's name in the drawing at path.
bool PutName(const Case& c, const std::string& path) {
    const std::string name = Identifier(c.hostile);
    switch (c.place) {
    case Place::BesideEntry:
        return RawDb(path).exec("CREATE TABLE decoy(a); INSERT INTO decoy VALUES('theirs')") &&
               ChangeSchema(path, "UPDATE sqlite_master SET name = " + SqlBytes(c.hostile) +
                                      ", tbl_name = " + SqlBytes(c.hostile) + " WHERE name = 'decoy'");
    case Place::RenamedEntry:
        return ChangeSchema(path, "UPDATE sqlite_master SET name = " + SqlBytes(c.hostile) + ", tbl_name = " +
                                      SqlBytes(c.hostile) + ", sql = replace(sql, '" + c.table + "(', " +
                                      SqlBytes(c.hostile.find('\0') == std::string::npos ? c.hostile : c.table) +
                                      " || '(') WHERE name = '" + c.table + "'");
    case Place::Trigger:
        return RawDb(path).exec("CREATE TRIGGER " + name +
                                " AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM Layer; END");
    case Place::View:
        return RawDb(path).exec("CREATE VIEW " + name + " AS SELECT 1");
    case Place::Table:
        return RawDb(path).exec("CREATE TABLE " + name + "(a); INSERT INTO " + name + " VALUES(1)");
    case Place::Index:
        return RawDb(path).exec("CREATE INDEX " + name + " ON StrokesDataInfo(posY)");
    case Place::TriggerTypedInCapitals:
        return RawDb(path).exec("CREATE TRIGGER " + name +
                                " AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM Layer; END") &&
               ChangeSchema(path, "UPDATE sqlite_master SET type = 'TRIGGER' WHERE name = " + SqlBytes(c.hostile));
    case Place::TableTypedInCapitals:
        if (!ChangeSchema(path, "UPDATE sqlite_master SET type = 'TABLE' WHERE name = " + SqlBytes(c.hostile)))
            return false;
        drawing_pages::TurnOverHeaderByte(path, 21);
        return true;
    case Place::TriggerEntryInCapitals:
    case Place::IndexEntryInCapitals:
    case Place::TableEntryInCapitals:
        return RawDb(path).exec(c.place == Place::TriggerEntryInCapitals
                                    ? "CREATE TRIGGER " + name +
                                          " AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM Layer; END"
                                : c.place == Place::IndexEntryInCapitals
                                    ? "CREATE INDEX " + name + " ON StrokesDataInfo(posY)"
                                    : "CREATE TABLE " + name + "(a); INSERT INTO " + name + " VALUES(1)") &&
               ChangeSchema(path,
                            "UPDATE sqlite_master SET name = upper(name), tbl_name = upper(tbl_name) WHERE name = " +
                                SqlBytes(c.hostile) + " OR tbl_name = " + SqlBytes(c.hostile));
    case Place::LayerColumn:
        return ChangeSchema(
            path, "UPDATE sqlite_master SET sql = replace(sql, 'nAlpha', " + SqlBytes(name) + ") WHERE name = 'Layer'");
    }
    return false;
}

// The texts of the findings stored in the file at path (their type and name), as stored.
std::vector<std::pair<std::string, std::string>> StoredFindings(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> found;
    RawDb raw(path, store_test::OnDisk{});
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw.get(), "SELECT type, name FROM FileCheckFindings", -1, &st, nullptr) != SQLITE_OK)
        return found;
    auto text = [st](int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, i)));
    };
    while (sqlite3_step(st) == SQLITE_ROW) found.emplace_back(text(0), text(1));
    sqlite3_finalize(st);
    return found;
}

class HostileNamesTest : public hostile_drawing::HostileDrawingSuite<Case> {};

}  // namespace

TEST_P(HostileNamesTest, TheDrawingOpensTheForeignObjectIsLeftOutAndAllThatIsSaidIsPrintable) {
    const Case& c = std::get<0>(GetParam());
    std::string said;
    ASSERT_NO_FATAL_FAILURE(OpenAChangedCopy(
        "hostile.qvdb", [&c](const std::string& hostile) { return PutName(c, hostile); }, said));

    // Whatever was said is printable, each line bounded, and no line is forged.
    EXPECT_EQ(Unsayable(said, true, kLineBytes + path.size()), "") << said;
    EXPECT_EQ(said.find("\nkestrum: the drawing is sound"), std::string::npos) << said;
    EXPECT_NE(said.compare(0, 29, "kestrum: the drawing is sound"), 0) << said;
    for (const auto& stored : StoredFindings(path)) {
        EXPECT_EQ(Unsayable(stored.first, false, kSaidNameBytes), "");
        EXPECT_EQ(Unsayable(stored.second, false, kSaidNameBytes), "");
    }

    const kestrum_opening::CheckFindings& findings = canvas()->GetDatabase()->GetCheckFindings();
    if (c.place == Place::LayerColumn) {
        // A store table with a column of no store name: made again as the store makes it.
        EXPECT_NE(said.find("it has a column " + c.said), std::string::npos) << said;
        EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_TABLES, 0);
    } else if (c.said.empty()) {
        // Another letter case of the store's name is the store's table.
        EXPECT_TRUE(findings.leftOut.empty()) << said;
        EXPECT_EQ(ZPD_GetDocumentDamage(handle) & (ZPD_DAMAGE_FOREIGN_OBJECTS | ZPD_DAMAGE_TABLES), 0) << said;
    } else {
        EXPECT_NE(said.find("its " + c.said + " was not made by Pelorin"), std::string::npos) << said;
        bool listed = false;
        for (const kestrum_opening::CheckFindings::Object& o : findings.leftOut)
            listed = listed || o.type + " " + o.name == c.said;
        EXPECT_TRUE(listed) << said;
        bool stored = false;
        for (const auto& f : StoredFindings(path)) stored = stored || f.first + " " + f.second == c.said;
        EXPECT_TRUE(stored);
        EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_FOREIGN_OBJECTS, 0);
    }
    if (c.cellsKept) {
        EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo"),
                  RowsInTheDrawing("StrokesDataInfo"));
    }
    // Nothing the drawing stored is left to run, whatever the letters of its type.
    EXPECT_EQ(RawDb(path, store_test::OnDisk{})
                  .one("SELECT count(*) FROM sqlite_master WHERE lower(type) IN ('trigger', 'view')"),
              "0");
    // (nothing of the drawing was lost: the window is not told that anything is missing)
    EXPECT_EQ(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_ROWS_LOST, 0) << said;
}

namespace {

const char* const kStoreTables[] = {"Layer", "StrokesDataInfo", "EventDataInfo", "HistoryPosition"};

// The store tables' names followed by a NUL byte and anything, in other letters, with one inside:
// entries of the list beside the store's.
std::vector<Case> NulCases() {
    std::vector<Case> cases;
    static std::vector<std::string> names;  // (the cases' names live as long as the cases)
    names.reserve(32);
    for (const std::string table : kStoreTables) {
        std::string lower;
        for (char ch : table) lower += char(std::tolower(static_cast<unsigned char>(ch)));
        const struct {
            const char* what;
            std::string hostile, said;
        } variants[] = {
            {"NulAfter", table + std::string(1, '\0'), table + "\\x00"},
            {"NulAndALetterAfter", table + std::string("\0z", 2), table + "\\x00z"},
            {"LowerCaseNulAndTwoLettersAfter", lower + std::string("\0AB", 3), lower + "\\x00AB"},
            {"NulInside", table.substr(0, 2) + std::string(1, '\0') + table.substr(2),
             table.substr(0, 2) + "\\x00" + table.substr(2)},
        };
        for (const auto& v : variants) {
            names.push_back(table + v.what);
            cases.push_back({names.back().c_str(), v.hostile, Place::BesideEntry, nullptr, "table " + v.said, true});
        }
    }
    return cases;
}

const std::string kForgedLine = "x\x1b[2J\x1b]0;owned\x07\nkestrum: the drawing is sound";
const std::string kForgedSaid = "x\\x1b[2J\\x1b]0;owned\\x07\\x0akestrum: the drawing is sound";
const std::string kLong(64 << 10, 'n');
const std::string kLongSaid = std::string(kSaidNameBytes - 3, 'n') + kCutMark;

std::vector<Case> OtherCases() {
    return {
        // the store's own entry renamed: SQLite reads the name as far as its NUL, the rule whole
        {"LayerEntryRenamedWithANul", std::string("Layer\0z", 7), Place::RenamedEntry, "Layer", "table Layer\\x00z",
         true},
        {"CellsEntryRenamedWithANul", std::string("StrokesDataInfo\0", 16), Place::RenamedEntry, "StrokesDataInfo",
         "table StrokesDataInfo\\x00", false},
        // control bytes
        {"TriggerForgingALine", kForgedLine, Place::Trigger, nullptr, "trigger " + kForgedSaid, true},
        {"ViewWithACarriageReturnAndBell", "v\r\nkestrum: forged\a", Place::View, nullptr,
         "view v\\x0d\\x0akestrum: forged\\x07", true},
        {"TableWithAnEscape", "notes\x1b[31mred", Place::Table, nullptr, "table notes\\x1b[31mred", true},
        {"IndexWithABellAndDelete", "i\a\x7f", Place::Index, nullptr, "index i\\x07\\x7f", true},
        {"EntryBesideWithAnEscape", "Layer\x1b[2J", Place::BesideEntry, nullptr, "table Layer\\x1b[2J", true},
        {"TriggerWithC1AndDirectionControls",
         "t\xc2\x9b"
         "31m\xe2\x80\xae",
         Place::Trigger, nullptr, "trigger t\\u009b31m\\u202e", true},
        {"TriggerOfBytesNoUtf8", "t\xff\xfe\xc3", Place::Trigger, nullptr, "trigger t\\xff\\xfe\\xc3", true},
        {"LayerColumnWithAnEscape", "nAlpha\x1b[2J", Place::LayerColumn, nullptr, "nAlpha\\x1b[2J", true},
        // letter case: of a type, of the store's own tables
        {"TriggerTypedInCapitals", "t1", Place::TriggerTypedInCapitals, nullptr, "trigger t1", true},
        {"TriggerEntryInCapitals", "t1", Place::TriggerEntryInCapitals, nullptr, "trigger T1", true},
        {"IndexEntryInCapitals", "i1", Place::IndexEntryInCapitals, nullptr, "index I1", true},
        {"TableEntryInCapitals", "notes\x01", Place::TableEntryInCapitals, nullptr, "table NOTES\\x01", true},
        {"LayerTypedInCapitalsDamaged", "Layer", Place::TableTypedInCapitals, nullptr, "", true},
        {"CellsTypedInCapitalsDamaged", "StrokesDataInfo", Place::TableTypedInCapitals, nullptr, "", true},
        {"LayerInCapitals", "LAYER", Place::RenamedEntry, "Layer", "", true},
        {"CellsInSmallLetters", "strokesdatainfo", Place::RenamedEntry, "StrokesDataInfo", "", true},
        // 64 KiB
        {"TriggerOf64KiB", kLong, Place::Trigger, nullptr, "trigger " + kLongSaid, true},
        {"EntryBesideOf64KiBAfterANul", "Layer" + std::string(1, '\0') + kLong, Place::BesideEntry, nullptr,
         "table Layer\\x00" + std::string(kSaidNameBytes - 3 - 9, 'n') + kCutMark, true},
        {"TableOf64KiBWithAControlByte", kLong + "\x01", Place::Table, nullptr, "table " + kLongSaid, true},
        // empty
        {"EmptyEntryBeside", "", Place::BesideEntry, nullptr, "table \"\"", true},
        {"EmptyTable", "", Place::Table, nullptr, "table \"\"", true},
    };
}

std::vector<Case> AllCases() {
    std::vector<Case> cases = NulCases();
    for (Case& c : OtherCases()) cases.push_back(std::move(c));
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Names, HostileNamesTest,
                         testing::Combine(testing::ValuesIn(AllCases()), hostile_drawing::Routes()),
                         HostileNamesTest::CaseName);
