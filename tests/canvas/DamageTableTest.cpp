// A drawing file is untrusted input: one table of damage, generated over what the store keeps and
// reads, each done to a small drawing of two painted layers left after an undo. For every table
// the store reads: dropped, replaced by a view, given a trigger that writes. For every column it
// reads: one row set to a text, a fraction, NULL, a negative, 2^31 - 1 and 2^63 - 1 (a key of
// whole numbers only takes them once its table is made of another shape). Every page zeroed in
// turn; header bytes changed. Each damaged drawing opens at once (refused with a plain reason
// only where nothing of a drawing can be read), says its damage, shows every sound row, takes a
// stroke that is recorded whole, and keeps what its sound rows hold when it is opened again. A
// sound row is one the damaged file still gives unchanged when asked for it by its row id.
// Two families model a hostile author: every kind of stored definition given further statements
// (an attach that writes, VACUUM INTO, PRAGMA writable_schema, a second CREATE) in a file the
// check sends to be salvaged, after which nothing outside the drawing has changed or appeared; and
// in-page edits of a drawing of several hundred pages (row ids changed at the same length, a
// payload length too large, children pointing to another table's page, to their own, past the
// end), with damaged entries of its list of tables, each of which opens as any damage does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "../store/StoreTestUtil.h"
#include "DrawingPages.h"
#include "DrawingRows.h"
#include "TwoLayerDrawing.h"

using namespace canvas_test;
using store_test::RawDb;
using namespace drawing_rows;
namespace fs = std::filesystem;

namespace {

// "Within a second", bound generously: the figures are printed.
const auto kOpenBound = std::chrono::seconds(5);

const std::pair<const char*, const char*> kValues[] = {
    {"Text", "'s'"},    {"Fraction", "2.5"},      {"Null", "NULL"},
    {"Negative", "-1"}, {"IntMax", "2147483647"}, {"Int64Max", "9223372036854775807"},
};

// One damage: what it does to the file; false when it cannot be done to this drawing.
struct Damage {
    std::string name;
    std::function<bool(const std::string& path)> apply;
    bool mayRefuse = false;  // nothing of a drawing can be read after it
    enum Expect {
        Said,         // the damage is said
        SoundValue,   // a value sound drawings hold there: read as it is, nothing to say
        SaidOrWhole,  // a header byte SQLite does not read: said, or the drawing whole
        Untellable,   // no reader can tell the drawing from a sound one (the history position gone
                      // is a drawing never left after an undo): it opens with every step done
    } expect = Said;
    // What else must hold once the drawing has been opened, painted on and opened again.
    std::function<void(const std::string& path)> after = nullptr;
};

// The row of the table that a value is set in: a version that a later one is stored against,
// an event in the middle of the log, layer 2, the history position.
std::string ChosenRow(RawDb& raw, const std::string& table) {
    if (table == "StrokesDataInfo")
        return raw.one(
            "SELECT a.rowid FROM StrokesDataInfo a WHERE EXISTS (SELECT 1 FROM StrokesDataInfo b WHERE b.layerID = "
            "a.layerID AND b.posX = a.posX AND b.posY = a.posY AND b.StrokeID > a.StrokeID) ORDER BY a.StrokeID, "
            "a.posY, a.posX LIMIT 1");
    if (table == "EventDataInfo") return raw.one("SELECT MAX(EventIndex) / 2 FROM EventDataInfo");
    if (table == "Layer") return "2";
    return raw.one("SELECT rowid FROM HistoryPosition");
}

// Makes table's key take any value: the table made again with the key declared INT.
bool KeyTakesAnyValue(RawDb& raw, const TableColumns& t) {
    std::string sql = raw.one("SELECT sql FROM sqlite_master WHERE name = '" + std::string(t.table) + "'");
    const std::string key = t.key;
    size_t at = sql.find(key + " INTEGER");
    if (at == std::string::npos) return false;
    sql.replace(at, key.size() + 8, key + " INT");
    sql.replace(sql.find(t.table), std::string(t.table).size(), "Reshaped");
    return raw.exec(sql + "; INSERT INTO Reshaped SELECT * FROM " + t.table + "; DROP TABLE " + t.table +
                    "; ALTER TABLE Reshaped RENAME TO " + t.table);
}

std::vector<Damage> TableDamages() {
    std::vector<Damage> out;
    for (const TableColumns& t : StoreTables()) {
        const std::string table = t.table;
        Damage dropped{table + "Dropped",
                       [table](const std::string& p) { return RawDb(p).exec("DROP TABLE " + table); }};
        if (table == "HistoryPosition") dropped.expect = Damage::Untellable;
        out.push_back(dropped);
        out.push_back({table + "ReplacedByAView", [table](const std::string& p) {
                           return RawDb(p).exec("DROP TABLE " + table + "; CREATE VIEW " + table +
                                                " AS SELECT 1 AS a, 2 AS b");
                       }});
        // A trigger on every write the store makes to the table that empties the cells.
        out.push_back({table + "WithATriggerThatWrites", [table](const std::string& p) {
                           std::string sql;
                           for (const char* when : {"INSERT", "UPDATE", "DELETE"})
                               sql += std::string("CREATE TRIGGER t_") + when + " AFTER " + when + " ON " + table +
                                      " BEGIN DELETE FROM StrokesDataInfo; DELETE FROM Layer; END;";
                           return RawDb(p).exec(sql);
                       }});
    }
    return out;
}

// Whether a value of kValues is one sound drawings hold in the column (numbers where the store
// reads floats, texts where it reads texts, offsets below 0, any order).
bool IsSoundValue(const std::string& table, const std::string& column, const std::string& value) {
    const bool number = value != "Text" && value != "Null";
    if (table == "EventDataInfo") {
        if (column == "Time" || column.compare(0, 4, "Para") == 0) return number;
        if (column == "FileName") return value != "Null";
        return column == "FileNameFrom";
    }
    if (table == "Layer") {
        if (column == "dOrder") return number;
        if (column == "nMethod") return value == "Negative" || value == "IntMax";
        if (column == "nOffsetX" || column == "nOffsetY" || column == "nLeft" || column == "nTop")
            return value == "Negative";
        return false;
    }
    return table == "StrokesDataInfo" && (column == "posX" || column == "posY") && value == "Negative";
}

std::vector<Damage> ValueDamages(const TableColumns& t, const char* column) {
    std::vector<Damage> out;
    for (const auto& v : kValues) {
        const std::string table = t.table, col = column, value = v.second;
        out.push_back({table + "_" + col + "_" + v.first,
                       [t, table, col, value](const std::string& p) {
                           RawDb raw(p);
                           const std::string row = ChosenRow(raw, table);
                           if (row.empty()) return false;
                           const std::string set =
                               "UPDATE " + table + " SET " + col + " = " + value + " WHERE rowid = " + row;
                           if (raw.exec(set)) return true;
                           // A key of whole numbers refuses the value: its table of another shape takes it.
                           return t.key != nullptr && col == t.key && KeyTakesAnyValue(raw, t) && raw.exec(set);
                       },
                       false, IsSoundValue(table, col, v.first) ? Damage::SoundValue : Damage::Said});
    }
    return out;
}

std::vector<Damage> PageDamages(int pages, int pageSize) {
    std::vector<Damage> out;
    for (int page = 1; page <= pages; ++page)
        out.push_back({"Page" + std::to_string(page) + "Zeroed",
                       [page, pageSize](const std::string& p) {
                           std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                           f.seekp(std::streamoff(page - 1) * pageSize);
                           const std::string zeros(size_t(pageSize), '\0');
                           f.write(zeros.data(), std::streamsize(zeros.size()));
                           return bool(f);
                       },
                       page == 1});
    return out;
}

// Every field of the header (and a byte inside the longer ones), its bits turned over.
std::vector<Damage> HeaderDamages() {
    std::vector<Damage> out;
    // What SQLite never reads to find a row: counters, cookies, hints, the reserved bytes.
    const std::set<int> harmless = {24, 40, 48, 60, 68, 72, 83, 91, 92, 96};
    for (int at : {0,  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 28, 31, 32, 36, 40,
                   44, 47, 48, 52, 54, 56, 59, 60, 64, 68, 72, 83, 91, 92, 96}) {
        out.push_back({"HeaderByte" + std::to_string(at),
                       [at](const std::string& p) {
                           std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                           f.seekg(at);
                           const char c = char(f.get() ^ 0xFF);
                           f.seekp(at);
                           f.put(c);
                           return bool(f);
                       },
                       at <= 17, harmless.count(at) > 0 ? Damage::SaidOrWhole : Damage::Said});
    }
    return out;
}

// Every kind of stored definition (the store's Layer table, an index, a trigger, a view) with
// further statements appended, in a file whose header the check finds damaged. Nothing outside
// the drawing changes or appears: a database the drawing's author names keeps its table, no file
// is made where VACUUM INTO would put it, and the drawing holds no object a statement would make.
std::vector<Damage> HostileSchemaTexts() {
    struct Object {
        const char* name;
        const char* make;  // how the drawing gets it ("" for the store's own)
    } objects[] = {
        {"Layer", ""},
        {"hostile_index", "CREATE INDEX hostile_index ON Layer(nAlpha)"},
        {"hostile_trigger", "CREATE TRIGGER hostile_trigger AFTER INSERT ON Layer BEGIN SELECT 1; END"},
        {"hostile_view", "CREATE VIEW hostile_view AS SELECT 1"},
    };
    struct Tail {
        const char* name;
        std::function<std::string(const std::string& path)> text;
    } tails[] = {
        {"AnAttachThatWrites",
         [](const std::string& p) {
             return "; COMMIT; ATTACH '" + p + ".victim" + "' AS v; DROP TABLE v.precious; DETACH v; BEGIN";
         }},
        {"VacuumInto", [](const std::string& p) { return "; COMMIT; VACUUM INTO '" + p + ".created" + "'; BEGIN"; }},
        {"WritableSchema",
         [](const std::string&) { return "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'planted'"; }},
        {"ASecondCreate", [](const std::string&) { return "; CREATE TABLE planted(x)"; }},
    };
    std::vector<Damage> out;
    for (const Object& o : objects)
        for (const Tail& t : tails) {
            Damage d;
            d.name = std::string(o.name) + t.name;
            const std::string object = o.name, make = o.make;
            const auto text = t.text;
            d.apply = [object, make, text](const std::string& p) {
                if (!RawDb(p + ".victim").exec("CREATE TABLE precious(x); INSERT INTO precious VALUES(1)"))
                    return false;
                if (!make.empty() && !RawDb(p).exec(make)) return false;
                if (!drawing_pages::ChangeSchema(p, "UPDATE sqlite_master SET sql = sql || " +
                                                        drawing_pages::Literal(text(p)) + " WHERE name = '" + object +
                                                        "'"))
                    return false;
                drawing_pages::TurnOverHeaderByte(p, 21);
                return true;
            };
            d.after = [](const std::string& p) {
                EXPECT_EQ(RawDb(p + ".victim").one("SELECT count(*) FROM precious"), "1");
                EXPECT_FALSE(fs::exists(p + ".created"));
                EXPECT_EQ(RawDb(p, store_test::OnDisk{})
                              .one("SELECT count(*) FROM sqlite_master WHERE name = 'planted' OR sql = 'planted'"),
                          "0");
            };
            out.push_back(d);
        }
    return out;
}

// Edits inside the pages of a drawing of several hundred pages, each at the same length: a row
// id of a leaf in the middle of a table made smaller or larger, a payload length made as large as
// its bytes hold, a child of a table's root pointing to another table's page, to its own page,
// past the end of the file.
std::vector<Damage> InPageEdits(const std::string& reference) {
    using namespace drawing_pages;
    // Changes the variable-length number of a cell (its row id, or its payload length) to value.
    auto number = [](long long page, size_t cell, bool rowid, unsigned long long value) {
        return [=](const std::string& p) {
            std::vector<unsigned char> bytes = ReadPage(p, page);
            const std::vector<unsigned> cells = CellOffsets(bytes, page);
            if (cell >= cells.size()) return false;
            unsigned char* at = &bytes[cells[cell]];
            if (rowid) at += VarintLength(at);
            PutVarint(at, VarintLength(at), std::min(value, LargestVarint(VarintLength(at))));
            WritePage(p, page, bytes);
            return true;
        };
    };
    // Points the first child of an interior page at another page.
    auto child = [](long long page, long long to) {
        return [=](const std::string& p) {
            std::vector<unsigned char> bytes = ReadPage(p, page);
            const unsigned at = CellOffsets(bytes, page).at(0);
            for (int i = 0; i < 4; ++i) bytes[at + unsigned(i)] = static_cast<unsigned char>(to >> (24 - 8 * i));
            WritePage(p, page, bytes);
            return true;
        };
    };
    std::vector<Damage> out;
    for (const std::string table : {"StrokesDataInfo", "EventDataInfo"}) {
        const std::vector<long long> leaves = PagesOf(reference, table, "leaf");
        const std::vector<long long> interior = PagesOf(reference, table, "internal");
        if (leaves.size() < 3 || interior.empty()) continue;
        const long long leaf = leaves[1];
        const size_t last = RowIdsOn(reference, leaf).size() - 1;
        const long long other =
            PagesOf(reference, table == "EventDataInfo" ? "StrokesDataInfo" : "EventDataInfo", "leaf")[0];
        const long long pages = static_cast<long long>(fs::file_size(reference) / PageSize(reference));
        out.push_back({table + "RowIdMadeSmaller", number(leaf, last, true, 1)});
        out.push_back({table + "RowIdMadeLarger", number(leaf, 0, true, ~0ULL)});
        out.push_back({table + "PayloadLengthTooLarge", number(leaf, 0, false, ~0ULL)});
        out.push_back({table + "ChildToAnotherTablesPage", child(interior[0], other)});
        out.push_back({table + "ChildToItsOwnPage", child(interior[0], interior[0])});
        out.push_back({table + "ChildPastTheEnd", child(interior[0], pages + 1000)});
    }
    return out;
}

// Damaged entries of the list of tables of a drawing of several hundred pages: the cells' table's
// root page named wrong, half of the first page (the entries' cells) zeroed, two leaves of the
// cells' table overwritten.
std::vector<Damage> SchemaEntryDamages(const std::string& reference) {
    using namespace drawing_pages;
    const std::vector<long long> leaves = PagesOf(reference, "StrokesDataInfo", "leaf");
    const unsigned pageSize = PageSize(reference);
    return {
        {"CellsRootPageWrong", [](const std::string& p) { return SetRootPage(p, "StrokesDataInfo", 9999); }},
        {"HalfOfTheFirstPageZeroed",
         [pageSize](const std::string& p) {
             WriteAt(p, pageSize / 2, std::vector<unsigned char>(pageSize / 2, 0));
             return true;
         }},
        {"TwoLeavesOfTheCellsOverwritten",
         [leaves, pageSize](const std::string& p) {
             if (leaves.size() < 4) return false;
             WritePage(p, leaves[1], std::vector<unsigned char>(pageSize, 0));
             WritePage(p, leaves[3], std::vector<unsigned char>(pageSize, 0xA5));
             return true;
         }},
    };
}

// A family of damages, one test each, done to the small drawing or to one of several hundred
// pages.
struct Family {
    std::string name;
    std::function<std::vector<Damage>(const std::string& reference)> damages;
    bool manyPages = false;
};

class DamageTableTest : public TwoLayerDrawingTest, public testing::WithParamInterface<Family> {
protected:
    // The reference drawing: layer 1 with two strokes, the second over the first (versions stored
    // against others), layer 2 with two more, layer 1 hidden and the hiding undone. Closed.
    // A drawing of several hundred pages instead is written through the store: two layers of
    // twenty strokes each, their cells noise, left the same way.
    void MakeReference(bool manyPages) {
        if (manyPages) {
            Close();
            fs::remove(path);
            cursor = WriteDrawing(path, {2, 20}, NoiseCell);
        } else {
            ASSERT_NO_FATAL_FAILURE(PaintTwoLayers());
            ZPD_Layer_SetVisible(handle, 1, false);
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
            cursor = canvas()->GetEventIndex();
            Close();
        }
        reference = dir.file("reference.qvdb");
        fs::copy_file(path, reference);
        rows = ReadRows(reference);
        newest = ReadNewestCells(reference);
        RawDb raw(reference);
        pageSize = std::stoi(raw.one("PRAGMA page_size"));
        pages = std::stoi(raw.one("PRAGMA page_count"));
    }

    // Whether the host heard of damage, or the canvas says some.
    bool DamageSaid() {
        if (ZPD_GetDocumentDamage(handle) != 0) return true;
        for (int order = 0; order < ZPD_Layer_GetCount(handle); ++order)
            if (ZPD_Layer_GetDamage(handle, ZPD_Layer_GetIDWithOrder(handle, order)) > 0) return true;
        for (const HostCalls::Call& c : Calls().Snapshot())
            if (c.kind == ZPD_NOTIFY_DAMAGE_FOUND) return true;
        return false;
    }

    // Cells of the layers' newest versions whose whole chain is sound, shown as they were painted.
    void ExpectSoundCellsShown(const StoredRows& sound, bool settingsAsPainted) {
        for (const std::string& wrong : CellsNotShown(handle, newest, [&sound](long long rowid) {
                 return sound.count({"StrokesDataInfo", rowid}) > 0;
             }))
            ADD_FAILURE() << wrong;
        // Every layer that holds sound cells is shown whole: visible, opaque, where it was painted.
        if (!settingsAsPainted) return;
        std::set<int> layers;
        for (const auto& n : newest) layers.insert(std::get<0>(n.first));
        for (int layer : layers) {
            if (ZPD_Layer_GetType(handle, layer) < 0) continue;
            EXPECT_TRUE(ZPD_Layer_IsVisible(handle, layer)) << layer;
            EXPECT_EQ(ZPD_Layer_GetAlpha(handle, layer), 255) << layer;
            int ox = 1, oy = 1;
            ZPD_Layer_GetOffset(handle, layer, &ox, &oy);
            EXPECT_EQ(ox, 0) << layer;
            EXPECT_EQ(oy, 0) << layer;
        }
    }

    // The sound rows are still in the file: cells and layers all, events up to where the drawing
    // was left (painting on cuts what was undone).
    void ExpectSoundRowsKept(const StoredRows& sound) {
        for (const std::string& missing : MissingRows(path, sound, cursor)) ADD_FAILURE() << missing << " is lost";
    }

    // One damage, all the way: opened, said, shown, painted on, reopened.
    void Check(const Damage& d, double& slowestMs) {
        SCOPED_TRACE(d.name);
        Close();
        path = dir.file(d.name + ".qvdb");
        fs::remove(path);
        fs::copy_file(reference, path);
        if (!d.apply(path)) {
            std::printf("[ damage  ] %s cannot be made in this drawing\n", d.name.c_str());
            return;
        }
        const StoredRows sound = SoundRows(path, rows);
        Calls().Clear();
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        handle = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string said = testing::internal::GetCapturedStderr();
        slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(took).count());
        EXPECT_LT(took, kOpenBound);
        if (handle == nullptr) {
            char reason[256] = {0};
            ZPD_GetOpenError(reason, sizeof reason);
            EXPECT_TRUE(d.mayRefuse) << "refused: " << reason << "\n" << said;
            EXPECT_STRNE(reason, "");
            return;
        }
        Frame();
        RefreshAll();
        switch (d.expect) {
        case Damage::Said:
            EXPECT_TRUE(DamageSaid()) << said;
            break;
        case Damage::SaidOrWhole:
            if (sound.size() != rows.size()) {
                EXPECT_TRUE(DamageSaid()) << said;
            }
            break;
        case Damage::Untellable:
            EXPECT_EQ(canvas()->GetEventIndex(), canvas()->GetMaxEventIndex());
            break;
        case Damage::SoundValue:
            break;
        }
        ExpectSoundCellsShown(sound, d.expect != Damage::SoundValue);

        // A stroke on the active layer, across cells painted before, recorded whole.
        const int active = ZPD_Layer_GetActive(handle);
        ASSERT_GT(active, 0);
        ASSERT_EQ(ZPD_Layer_GetType(handle, active), PAINT_LAYER);
        void* b = Brush();
        EXPECT_GE(Stroke(b, 0xFF00FF, 10, 120, 240, 100), 0);
        canvas()->GetDatabase()->WaitFinfishSaving();
        EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE) << said;
        std::vector<std::vector<unsigned char>> painted;
        for (int x = 0; x < 4; ++x) {
            const unsigned char* cell = ZPD_Layer_GetCellBuffer(handle, active, x, 1, 1);
            painted.emplace_back(cell != nullptr ? std::vector<unsigned char>(cell, cell + CELL_BYTES)
                                                 : std::vector<unsigned char>());
        }
        Close();
        ExpectSoundRowsKept(sound);
        testing::internal::CaptureStderr();
        Open();
        testing::internal::GetCapturedStderr();
        for (int x = 0; x < 4; ++x) {
            const unsigned char* cell = ZPD_Layer_GetCellBuffer(handle, active, x, 1, 1);
            ASSERT_FALSE(painted[size_t(x)].empty()) << x;
            ASSERT_NE(cell, nullptr) << x;
            EXPECT_TRUE(std::equal(painted[size_t(x)].begin(), painted[size_t(x)].end(), cell)) << "cell " << x;
        }
        if (d.after) d.after(path);
    }

    std::string reference;
    int cursor = 0;
    StoredRows rows;
    NewestCells newest;
    int pageSize = 0, pages = 0;
};

TEST_P(DamageTableTest, OpensAtOnceSaysItShowsTheSoundRowsAndTakesAStrokeRecordedWhole) {
    MakeReference(GetParam().manyPages);
    const std::vector<Damage> damages = GetParam().damages(reference);
    ASSERT_FALSE(damages.empty());
    double slowest = 0;
    for (const Damage& d : damages) Check(d, slowest);
    std::printf("[ figures ] %s: %zu damages, slowest opening %.1f ms\n", GetParam().name.c_str(), damages.size(),
                slowest);
}

std::vector<Family> Families() {
    std::vector<Family> out;
    out.push_back({"Tables", [](const std::string&) { return TableDamages(); }});
    for (const TableColumns& t : StoreTables())
        for (const char* column : t.columns)
            out.push_back({std::string(t.table) + "_" + column,
                           [t, column](const std::string&) { return ValueDamages(t, column); }});
    out.push_back({"Pages", [](const std::string& reference) {
                       RawDb raw(reference);
                       return PageDamages(std::stoi(raw.one("PRAGMA page_count")),
                                          std::stoi(raw.one("PRAGMA page_size")));
                   }});
    out.push_back({"Header", [](const std::string&) { return HeaderDamages(); }});
    out.push_back({"HostileSchemaTexts", [](const std::string&) { return HostileSchemaTexts(); }});
    out.push_back({"InPageEdits", InPageEdits, true});
    out.push_back({"SchemaEntries", SchemaEntryDamages, true});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Damage, DamageTableTest, testing::ValuesIn(Families()),
                         [](const testing::TestParamInfo<Family>& info) { return info.param.name; });

}  // namespace
