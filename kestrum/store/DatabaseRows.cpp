// The rows a document holds, checked once when it opens, for every number the store reads from
// them: a cell version's stroke number, position and layer id, an event's index, class, stroke
// number and parameters. A row with a value of another type or out of range is set aside into a
// table of its own (the rows stay in the file, never read again), counted as damage of its layer,
// and hides nothing but itself: no query of the store sees it, so that no maximum, no history map
// and no next number is made from it. A set-aside cell version that later versions were stored
// against, and whose check proves the key it was written under, gets that key back instead.
#include "kestrum/store/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "kestrum/store/CellBlob.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"
#include "kestrum/opening/StoreAccess.h"
#include "kestrum/kestrum.h"

using kestrum_common::Statement;
using kestrum_store::SaidValue;

namespace {

// The classes of events a document may hold (those the library writes are far below).
const int kEventClassLimit = 1000;
// Blob bytes that hold a delta version's header with its base.
const int kDeltaHeaderBytes = 12;
// The layer ids cells may name: any whole number of the int range. A layer of an id beyond those
// a drawing gives (RestoreMissingLayerRows) is made again under one it gives.
const long long kCellLayerLimit = std::numeric_limits<int>::max();

std::string Between(const char* column, long long low, long long high) {
    return std::string("typeof(") + column + ") = 'integer' AND " + column + " BETWEEN " + std::to_string(low) +
           " AND " + std::to_string(high);
}

// The condition a sound cell version meets.
std::string SoundCell() {
    return Between("StrokeID", 0, STORED_NUMBER_LIMIT) + " AND " +
           Between("posX", -CELL_POSITION_LIMIT, CELL_POSITION_LIMIT) + " AND " +
           Between("posY", -CELL_POSITION_LIMIT, CELL_POSITION_LIMIT) + " AND " +
           Between("layerID", 0, kCellLayerLimit);
}

// The condition a sound event meets: whole numbers in range where the store reads whole numbers,
// numbers where it reads floats (any: the decoders of events hold them to what they stand for),
// texts where it reads texts.
std::string SoundEvent() {
    std::string cond = "EventIndex BETWEEN 1 AND " + std::to_string(STORED_NUMBER_LIMIT) + " AND " +
                       Between("EventClass", 0, kEventClassLimit) + " AND " +
                       Between("StrokeID", 0, STORED_NUMBER_LIMIT);
    for (const char* column : {"Time", "Para1", "Para2", "Para3", "Para4", "Para5", "Para6", "Para7", "Para8", "Para9"})
        cond += std::string(" AND typeof(") + column + ") IN ('integer', 'real')";
    // Texts: the first is always written, the second is NULL in rows of older files.
    return cond + " AND typeof(FileName) = 'text' AND typeof(FileNameFrom) IN ('text', 'null')";
}

bool IsWhole(sqlite3_value* v, long long low, long long high) {
    return v != nullptr && sqlite3_value_type(v) == SQLITE_INTEGER && sqlite3_value_int64(v) >= low &&
           sqlite3_value_int64(v) <= high;
}

// A stored value kept after its statement moves on.
struct HeldValue {
    sqlite3_value* value = nullptr;
    explicit HeldValue(sqlite3_value* v) : value(sqlite3_value_dup(v)) {}
    ~HeldValue() { sqlite3_value_free(value); }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;
    HeldValue(HeldValue&& o) noexcept : value(o.value) { o.value = nullptr; }
};

// An unsound cell version: its row id and its four numbers as stored.
struct UnsoundCell {
    sqlite3_int64 rowid;
    std::vector<HeldValue> values;  // StrokeID, posX, posY, layerID
};

}  // namespace

std::string CDatabase::FreeAsideName(const std::string& base) {
    const kestrum_files::ObjectList listed(m_db);
    if (!listed.Read()) return std::string();
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = base + kestrum_opening::kSetAsideMark + std::to_string(n);
        if (!listed.Names(candidate)) return candidate;
    }
    return std::string();
}

bool CDatabase::MoveRowsAside(const char* table, const std::vector<long long>& rowids, std::string& aside) {
    if (rowids.empty()) return true;
    if (aside.empty()) {
        aside = FreeAsideName(table);
        const std::string make = "CREATE TABLE " + kestrum_files::QuotedName(aside) + " AS SELECT * FROM " +
                                 kestrum_files::QuotedName(table) + " WHERE 0";
        if (aside.empty() || Exec(make.c_str()) != SQLITE_OK) return false;
    }
    Statement copy(m_db, ("INSERT INTO " + kestrum_files::QuotedName(aside) + " SELECT * FROM " +
                          kestrum_files::QuotedName(table) + " WHERE rowid = ?")
                             .c_str());
    Statement drop(m_db, ("DELETE FROM " + kestrum_files::QuotedName(table) + " WHERE rowid = ?").c_str());
    if (!copy.ok() || !drop.ok()) return false;
    for (long long rowid : rowids) {
        sqlite3_reset(copy.get());
        sqlite3_reset(drop.get());
        copy.bindInt(1, rowid);
        drop.bindInt(1, rowid);
        if (copy.step() != SQLITE_DONE || drop.step() != SQLITE_DONE) return false;
    }
    return true;
}

bool CDatabase::RestoreCellKey(long long rowid, int layerID, const STROKE_POSXY* at) {
    std::vector<unsigned char> blob;
    {
        Statement st(m_db, "SELECT getData FROM StrokesDataInfo WHERE rowid = ?");
        if (!st.ok()) return false;
        st.bindInt(1, rowid);
        if (st.step() != SQLITE_ROW || sqlite3_column_type(st.get(), 0) != SQLITE_BLOB) return false;
        const unsigned char* b = static_cast<const unsigned char*>(sqlite3_column_blob(st.get(), 0));
        blob.assign(b, b + sqlite3_column_bytes(st.get(), 0));
    }
    kestrum_store::CellBlobHeader own;
    if (!kestrum_store::ReadCellBlobHeader(blob.data(), blob.size(), own) || !own.checked) return false;
    // The bases that versions of the layer (of its cell, when its position is sound) name and the
    // layer does not hold: the keys this version may have been written under.
    std::vector<STROKE_POS> missing;
    {
        Statement st(m_db, at != nullptr ? "SELECT StrokeID, posX, posY, substr(getData, 1, ?) FROM StrokesDataInfo "
                                           "WHERE layerID = ? AND posX = ? AND posY = ?"
                                         : "SELECT StrokeID, posX, posY, substr(getData, 1, ?) FROM StrokesDataInfo "
                                           "WHERE layerID = ?");
        Statement has(m_db,
                      "SELECT 1 FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ? AND layerID = ?");
        if (!st.ok() || !has.ok()) return false;
        st.bindInts({kDeltaHeaderBytes, layerID});
        if (at != nullptr) st.bindInts({kDeltaHeaderBytes, layerID, at->posX, at->posY});
        while (st.step() == SQLITE_ROW) {
            kestrum_store::CellBlobHeader header;
            if (!kestrum_store::ReadCellBlobHeader(sqlite3_column_blob(st.get(), 3),
                                                   size_t(sqlite3_column_bytes(st.get(), 3)), header) ||
                header.method != kestrum_store::CELL_BLOB_DELTA)
                continue;
            const STROKE_POS base{header.baseStroke, sqlite3_column_int(st.get(), 1), sqlite3_column_int(st.get(), 2)};
            sqlite3_reset(has.get());
            has.bindInts({base.StrokeID, base.posX, base.posY, layerID});
            if (has.step() != SQLITE_ROW) missing.push_back(base);
        }
    }
    for (const STROKE_POS& key : missing) {
        std::vector<unsigned char> cell(CELL_BYTES);
        auto fetch = [this, &key](int stroke, std::vector<unsigned char>& b) {
            return FetchCellBlob(stroke, key.posX, key.posY, b);
        };
        if (!kestrum_store::DecodeCellChain(kestrum_store::CellKey{key.StrokeID, key.posX, key.posY}, blob.data(),
                                            blob.size(), fetch, cell.data()))
            continue;
        Statement st(m_db, "UPDATE StrokesDataInfo SET StrokeID = ?, posX = ?, posY = ?, layerID = ? WHERE rowid = ?");
        if (!st.ok()) return false;
        st.bindInts({key.StrokeID, key.posX, key.posY, layerID, rowid});
        if (st.step() != SQLITE_DONE) return false;
        m_saidOfDamage.Say(
            "cell versions kept under the key their check proves",
            "kestrum: \"%s\": a cell version of layer %d held impossible numbers; its check proves it "
            "to be version %d of cell %d,%d, which later versions are stored against: it is kept as that",
            kestrum_common::SayablePath(m_fileName).c_str(), layerID, key.StrokeID, key.posX, key.posY);
        return true;
    }
    return false;
}

int CDatabase::SetAsideUnsoundRows() {
    // Cells: their four numbers are all in index 4, which is read instead of the table.
    std::vector<UnsoundCell> cells;
    {
        Statement st(m_db, ("SELECT rowid, StrokeID, posX, posY, layerID FROM StrokesDataInfo INDEXED BY "
                            "StrokesDataInfoIndex4 WHERE NOT (" +
                            SoundCell() + ")")
                               .c_str());
        if (!st.ok()) {
            m_openError = std::string("the drawing's cells cannot be read: ") + sqlite3_errmsg(m_db);
            return -1;
        }
        while (st.step() == SQLITE_ROW) {
            UnsoundCell cell{sqlite3_column_int64(st.get(), 0), {}};
            for (int i = 1; i <= 4; ++i) cell.values.emplace_back(sqlite3_column_value(st.get(), i));
            cells.push_back(std::move(cell));
        }
    }
    // The layer of a version whose own id is no layer's: that of its stroke's other cells (a stroke
    // number writes the cells of one layer).
    Statement owner(m_db, ("SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? AND " +
                           Between("layerID", 0, kCellLayerLimit) + " LIMIT 1")
                              .c_str());
    // Asked once a stroke number: the versions of one stroke may be many, and the stroke's
    // sound versions are looked for among all of them.
    std::map<sqlite3_int64, int> ownerOfStroke;
    std::vector<long long> aside;
    for (const UnsoundCell& c : cells) {
        sqlite3_value* stroke = c.values[0].value;
        sqlite3_value* layer = c.values[3].value;
        const bool strokeSound = IsWhole(stroke, 0, STORED_NUMBER_LIMIT);
        const bool positionSound = IsWhole(c.values[1].value, -CELL_POSITION_LIMIT, CELL_POSITION_LIMIT) &&
                                   IsWhole(c.values[2].value, -CELL_POSITION_LIMIT, CELL_POSITION_LIMIT);
        int layerID = -1;
        if (IsWhole(layer, 0, kCellLayerLimit)) {
            layerID = int(sqlite3_value_int64(layer));
        } else if (strokeSound && owner.ok()) {
            const auto [known, fresh] = ownerOfStroke.try_emplace(sqlite3_value_int64(stroke), -1);
            if (fresh) {
                sqlite3_reset(owner.get());
                owner.bindInt(1, sqlite3_value_int64(stroke));
                if (owner.step() == SQLITE_ROW) known->second = sqlite3_column_int(owner.get(), 0);
            }
            layerID = known->second;
        }
        {
            std::lock_guard<std::mutex> lk(m_damageMutex);
            if (layerID >= 0) ++m_damagedCellsByLayer[layerID];
            ++m_untoldDamagedCells;
            if (!IsWhole(layer, 0, kCellLayerLimit)) ++m_cellsWithoutLayer;
        }
        m_saidOfDamage.Say("cell versions holding numbers no cell has",
                           "kestrum: \"%s\": a cell version holds numbers no cell has (stroke %s, cell %s,%s, layer "
                           "%s)%s",
                           kestrum_common::SayablePath(m_fileName).c_str(), SaidValue(stroke).c_str(),
                           SaidValue(c.values[1].value).c_str(), SaidValue(c.values[2].value).c_str(),
                           SaidValue(layer).c_str(),
                           IsWhole(layer, 0, kCellLayerLimit) ? "" : ", which is no layer id");
        STROKE_POSXY at{0, 0};
        if (positionSound)
            at = STROKE_POSXY{int(sqlite3_value_int64(c.values[1].value)), int(sqlite3_value_int64(c.values[2].value))};
        if (layerID >= 0 && RestoreCellKey(c.rowid, layerID, positionSound ? &at : nullptr)) continue;
        aside.push_back(c.rowid);
    }
    SayRestOfDamage();
    std::string cellsAside;
    if (!MoveRowsAside(kestrum_files::kStrokesTable.name, aside, cellsAside)) {
        m_openError = std::string("the drawing's damaged cells cannot be set aside: ") + sqlite3_errmsg(m_db);
        return -1;
    }
    if (!aside.empty())
        std::fprintf(stderr, "kestrum: \"%s\": %zu cell versions are left out of the drawing, kept in %s\n",
                     kestrum_common::SayablePath(m_fileName).c_str(), aside.size(), cellsAside.c_str());

    // Events.
    std::vector<long long> events;
    {
        Statement st(m_db, ("SELECT rowid FROM EventDataInfo WHERE NOT (" + SoundEvent() + ")").c_str());
        if (!st.ok()) {
            m_openError = std::string("the drawing's history cannot be read: ") + sqlite3_errmsg(m_db);
            return -1;
        }
        while (st.step() == SQLITE_ROW) events.push_back(sqlite3_column_int64(st.get(), 0));
    }
    std::string eventsAside;
    if (!MoveRowsAside(kestrum_files::kEventsTable.name, events, eventsAside)) {
        m_openError = std::string("the drawing's damaged history cannot be set aside: ") + sqlite3_errmsg(m_db);
        return -1;
    }
    if (!events.empty()) {
        m_openingDamage |= ZPD_DAMAGE_HISTORY;
        std::fprintf(stderr,
                     "kestrum: \"%s\": %zu events hold numbers no event has; they are left out of the history, kept "
                     "in %s\n",
                     kestrum_common::SayablePath(m_fileName).c_str(), events.size(), eventsAside.c_str());
    }
    return 0;
}

void CDatabase::SayRestOfDamage() { m_saidOfDamage.SayRest(kestrum_common::SayablePath(m_fileName)); }
