// Cell versions: single versions, history maps, bounds, cuts of the history and area writes.
#include "kestrum/Database.h"

#include "kestrum/CellBlob.h"
#include "kestrum/DatabaseInternal.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

using kestrum_store::Statement;

namespace {

// Division rounded towards minus infinity, where plain C++ division rounds towards zero: 63 gives
// 0, -1 and -64 give -1, -65 gives -2. Without it the pixels just left of or above the origin
// would share cell 0 with those just right of or below it. The negation is done in long long
// because -INT_MIN does not fit in an int.
int FloorDiv64(int v) { return v >= 0 ? v / 64 : -((-(long long)v + 63) / 64); }

// Decodes a stored cell into out (or only checks it when out is null); a blob that is not a
// whole cell is damage of the file and reads as a missing version.
bool ReadCellBlob(sqlite3_stmt* st, int column, unsigned char* out, int stroke, int x, int y) {
    // The pointer belongs to SQLite and lasts until the statement is stepped, reset or finalized,
    // so the cell has to be decoded before the caller moves on. The size is asked for after the
    // blob, the order SQLite advises. A NULL or zero-length value comes back as a null pointer and
    // is reported as damage below.
    const void* blob = sqlite3_column_blob(st, column);
    const int bytes = sqlite3_column_bytes(st, column);
    unsigned char scratch[CELL_BYTES];
    if (blob == nullptr || bytes < 0 || !kestrum_store::DecodeCell(blob, size_t(bytes), out != nullptr ? out : scratch)) {
        std::fprintf(stderr,
                     "kestrum: skipping damaged cell version (stroke %d, cell %d,%d: %d bytes)\n",
                     stroke, x, y, bytes);
        return false;
    }
    return true;
}

}  // namespace

// ---- cached statements ---------------------------------------------------------------------

CDatabase::StatementLease::StatementLease(CDatabase& db, CachedStatement& cached, const char* sql,
                                          const char* errorPrefix)
    : m_cached(cached), m_lock(cached.mutex) {
    // The SQL text counts only when the slot is empty, so a slot must be used with one and the
    // same text; GetCellInfo therefore has two slots for its two queries. A failed Prepare leaves
    // the slot null, and the next lease tries again.
    if (m_cached.stmt == nullptr) m_cached.stmt = db.Prepare(sql, errorPrefix);
}

// The body runs before the member m_lock is destroyed, so the statement is reset while its mutex
// is still held and the next lease finds it ready to bind. The reset also ends the read that a
// statement left standing on a row would keep open. Column pointers taken from the statement die
// here.
CDatabase::StatementLease::~StatementLease() {
    if (m_cached.stmt != nullptr) {
        sqlite3_reset(m_cached.stmt);
        sqlite3_clear_bindings(m_cached.stmt);
    }
}

// Taking each slot's mutex waits for a lease in progress on another thread; a thread that holds a
// lease itself must not call this. The slots are set to null, so a later lease prepares its
// statement afresh instead of using a finalized one.
void CDatabase::FinalizeCachedStatements() {
    for (CachedStatement* c : {&m_cellDirectStmt, &m_cellNewestStmt, &m_cellNewestDataStmt}) {
        std::lock_guard<std::mutex> lk(c->mutex);
        if (c->stmt != nullptr) sqlite3_finalize(c->stmt);
        c->stmt = nullptr;
    }
}

// ---- single versions -----------------------------------------------------------------------

int CDatabase::GetCellInfoDirect(unsigned char* out, int posX, int posY, int StrokeID) {
    {
        // The queue is asked before the file, since a version just saved may not have been written
        // yet. The pixels are copied under the lock, because the queue may change as soon as it is
        // released. The inner block ends the lock before the query, so saving threads do not wait
        // for the disk.
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (const CELL_INFO* queued = FindQueuedLocked({StrokeID, posX, posY})) {
            if (out != nullptr) std::memcpy(out, queued->data, CELL_BYTES);
            return 0;
        }
    }
    StatementLease st(
        *this, m_cellDirectStmt,
        "SELECT getData FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?",
        "Error2:");
    sqlite3_stmt* raw = st.get();
    if (raw == nullptr) return -1;
    sqlite3_bind_int(raw, 1, StrokeID);
    sqlite3_bind_int(raw, 2, posX);
    sqlite3_bind_int(raw, 3, posY);
    if (sqlite3_step(raw) != SQLITE_ROW) return -1;
    // The lease is still held here, so the blob stays valid while it is decoded. A damaged version
    // gives -1 just like an absent one, and out may then have been partly overwritten.
    return ReadCellBlob(raw, 0, out, StrokeID, posX, posY) ? 0 : -1;
}

// Finds the newest version at or below StrokeID by comparing the best queued one with the best one
// in the file. With 7 queued and 9 asked for, a file version 8 wins, while a file version 7 loses
// to the queued copy. A null out asks for the stroke number alone and skips decoding, so damage
// goes unnoticed then. Returns -1 when neither place has a version.
int CDatabase::GetCellInfo(unsigned char* out, int posX, int posY, int StrokeID, int layerID,
                           int* foundStroke) {
    // The newest queued version of this cell and layer at or below StrokeID. Pending entries
    // were saved after those being written, so they win at equal stroke numbers.
    int queuedStroke = INT_MIN;
    std::unique_ptr<unsigned char[]> queuedData;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        const CELL_INFO* best = nullptr;
        for (const PendingCells* cells : {&m_writingCells, &m_pendingCells}) {
            for (const auto& e : *cells) {
                // The break relies on the queue maps being ordered by stroke number first: past
                // the first stroke above the limit nothing can match.
                if (e.first.StrokeID > StrokeID) break;
                if (e.first.posX == posX && e.first.posY == posY &&
                    e.second.layerID == layerID && e.first.StrokeID >= queuedStroke) {
                    // The >= in the test lets a later entry replace an equal one, and
                    // m_writingCells is walked before m_pendingCells; with > the older of two
                    // saves of one stroke would win.
                    queuedStroke = e.first.StrokeID;
                    best = &e.second;
                }
            }
        }
        if (best != nullptr) {
            // No version in the file can be newer than the one asked for, so an exact match in the
            // queue spares the query.
            if (queuedStroke == StrokeID) {
                if (out != nullptr) std::memcpy(out, best->data, CELL_BYTES);
                if (foundStroke != nullptr) *foundStroke = StrokeID;
                return 0;
            }
            if (out != nullptr) {
                // The file may still hold something newer, so the queued pixels are set aside in a
                // private copy: best points into the queue and must not be used once the lock is
                // gone.
                queuedData.reset(new unsigned char[CELL_BYTES]);
                std::memcpy(queuedData.get(), best->data, CELL_BYTES);
            }
        }
    }

    const char* sql =
        out != nullptr
            ? "SELECT StrokeID, getData FROM StrokesDataInfo WHERE StrokeID = (SELECT "
              "MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= ? AND posX = ? "
              "AND posY = ? AND layerID = ?) AND posX = ? AND posY = ?"
            : "SELECT StrokeID FROM StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) AS "
              "MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= ? AND posX = ? AND posY = ? AND "
              "layerID = ?) AND posX = ? AND posY = ?";
    StatementLease st(*this, out != nullptr ? m_cellNewestDataStmt : m_cellNewestStmt, sql,
                      "Error3:");
    sqlite3_stmt* raw = st.get();
    if (raw == nullptr) return -1;
    // The position is bound twice, once for the inner query that finds the stroke number and once
    // for the outer one that fetches the row.
    int params[] = {StrokeID, posX, posY, layerID, posX, posY};
    for (int i = 0; i < 6; ++i) sqlite3_bind_int(raw, i + 1, params[i]);

    int fileStroke = INT_MIN;
    if (sqlite3_step(raw) == SQLITE_ROW) {
        int stroke = sqlite3_column_int(raw, 0);
        // A queued version at least as new answers without reading the file's copy.
        if (stroke > queuedStroke) {
            if (out == nullptr || ReadCellBlob(raw, 1, out, stroke, posX, posY))
                fileStroke = stroke;
        }
    }
    // fileStroke is set only if the file's version is newer than the queued one and, when pixels
    // are wanted, could be decoded. Otherwise the queued copy below answers, overwriting whatever
    // a failed decode left in out.
    if (fileStroke != INT_MIN) {
        if (foundStroke != nullptr) *foundStroke = fileStroke;
        return 0;
    }
    if (queuedStroke != INT_MIN) {
        if (out != nullptr) std::memcpy(out, queuedData.get(), CELL_BYTES);
        if (foundStroke != nullptr) *foundStroke = queuedStroke;
        return 0;
    }
    return -1;
}

namespace {

// A stored cell position, or false when it lies beyond the positions a canvas can have.
bool ReadCellPosition(sqlite3_stmt* st, int columnX, int columnY, STROKE_POSXY& pos) {
    // Read as 64 bits so that the range test sees the stored number itself. sqlite3_column_int
    // would keep just the low 32 bits, and a damaged 4294967297 would pass as cell 1.
    const sqlite3_int64 x = sqlite3_column_int64(st, columnX);
    const sqlite3_int64 y = sqlite3_column_int64(st, columnY);
    if (x < -CELL_POSITION_LIMIT || x > CELL_POSITION_LIMIT || y < -CELL_POSITION_LIMIT || y > CELL_POSITION_LIMIT)
        return false;
    pos = STROKE_POSXY{int(x), int(y)};
    return true;
}

// The four bounds of a MIN/MAX query over positions, held to the positions a canvas can have.
void ReadCellBounds(sqlite3_stmt* st, int& minX, int& minY, int& maxX, int& maxY) {
    int* out[] = {&minX, &minY, &maxX, &maxY};
    for (int i = 0; i < 4; ++i) {
        // The MIN and MAX of no rows are NULL, which reads as 0, so an empty selection yields four
        // zeros and cannot be told from a single cell at 0,0.
        const sqlite3_int64 v = sqlite3_column_int64(st, i);
        *out[i] = int(std::max<sqlite3_int64>(-CELL_POSITION_LIMIT, std::min<sqlite3_int64>(CELL_POSITION_LIMIT, v)));
    }
}

}  // namespace

// ---- maps and numbers over many rows -------------------------------------------------------

int CDatabase::GetMaxStrokesInfo(int StrokeID, STROKE_POSXY_MAP& out, int layerID) {
    // The query sees the file alone, so the queue has to be written out first. Entries are added
    // to out or overwrite those at the same position; others already in the map stay. A negative
    // layerID takes the layers together, giving one newest stroke per position.
    WaitFinfishSaving();
    const char* sql =
        layerID >= 0 ? "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE StrokeID <= ?"
                       "  AND layerID = ? group by posX, posY"
                     : "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE StrokeID <= ?"
                       "  group by posX, posY";
    Statement st(m_db, sql);
    if (!st.ok()) return -1;
    st.bindInt(1, StrokeID);
    if (layerID >= 0) st.bindInt(2, layerID);
    while (st.step() == SQLITE_ROW) {
        STROKE_POSXY pos;
        if (ReadCellPosition(st.get(), 1, 2, pos)) out[pos] = sqlite3_column_int(st.get(), 0);
    }
    return 0;
}

// Moves a position-to-stroke map from one point of a layer's history to another by looking just at
// the strokes in between. fromMap must describe the layer at fromStroke. The result is built apart
// and assigned at the end, so both pointers may name the same map, and a failed prepare leaves
// outMap untouched.
int CDatabase::GetStrokesInfoFrom(int fromStroke, STROKE_POSXY_MAP* fromMap, int toStroke,
                                  STROKE_POSXY_MAP* outMap, int layerID) {
    if (fromMap == nullptr || outMap == nullptr) return -1;
    WaitFinfishSaving();
    if (fromStroke == toStroke) {
        if (outMap != fromMap) *outMap = *fromMap;
        return 0;
    }
    bool forward = fromStroke < toStroke;
    Statement st(m_db, forward ? "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE "
                                 "StrokeID > ? AND StrokeID < ? AND layerID = ? order by StrokeID"
                               : "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE "
                                 "StrokeID > ? AND StrokeID <= ? AND layerID = ? order by StrokeID");
    if (!st.ok()) return -1;
    // Forward from 5 to 8 reads strokes 6, 7 and 8, where the later row overwrites the earlier
    // thanks to the ordering. Back from 8 to 5 reads the same three, but they only tell which
    // cells have to be looked up again. The sum is made in long long so that toStroke may be
    // INT_MAX.
    if (forward)
        st.bindInts({fromStroke, static_cast<long long>(toStroke) + 1, layerID});
    else
        st.bindInts({toStroke, fromStroke, layerID});

    STROKE_POSXY_MAP result = *fromMap;
    std::set<STROKE_POSXY, stroke_posxy_cmp> changed;
    while (st.step() == SQLITE_ROW) {
        STROKE_POSXY pos;
        if (!ReadCellPosition(st.get(), 1, 2, pos)) continue;
        if (forward)
            result[pos] = sqlite3_column_int(st.get(), 0);
        else
            changed.insert(pos);
    }
    // Each changed cell falls back to its newest version at or below toStroke. For many cells
    // one grouped query over the layer answers faster than one query per cell.
    const size_t kPerCellLimit = 32;
    STROKE_POSXY_MAP at;
    // When the grouped query fails, grouped is false and the cells are looked up one by one
    // instead.
    bool grouped = changed.size() > kPerCellLimit && GetMaxStrokesInfo(toStroke, at, layerID) == 0;
    for (const STROKE_POSXY& pos : changed) {
        auto it = result.find(pos);
        if (it == result.end()) continue;
        // The entry is removed first and put back only if an older version exists. Going back to
        // stroke 5, a cell painted at 3 and 7 returns to 3, while one first painted at 6 leaves
        // the map.
        result.erase(it);
        if (grouped) {
            auto a = at.find(pos);
            if (a != at.end()) result[pos] = a->second;
            continue;
        }
        int found = -1;
        // With a null out this fetches only the stroke number, without reading pixels.
        if (GetCellInfo(nullptr, pos.posX, pos.posY, toStroke, layerID, &found) == 0)
            result[pos] = found;
    }
    *outMap = std::move(result);
    return 0;
}

int CDatabase::GetMaxStroke(int layerID) {
    WaitFinfishSaving();
    if (layerID == -1)
        return QueryInt("SELECT MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo", {}, 0);
    // For a layer without cells the inner MAX is NULL, which equals nothing, so the outer query
    // has no row and the fallback of -1 applies. CopyLayer recognises an empty layer by that
    // negative number.
    return QueryInt("SELECT StrokeID FROM  StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) "
                    "AS MAXVALUE FROM StrokesDataInfo where layerID = ?)",
                    {layerID}, -1);
}

int CDatabase::GetMinStroke(int layerID) {
    WaitFinfishSaving();
    if (layerID == -1)
        return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo", {}, 0);
    return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo where layerID = ?",
                    {layerID}, 0);
}

// A layerID or StrokeID of -1 leaves that filter out. Bounds are cell positions, not pixels, and
// both ends are inclusive. An empty selection still succeeds, with zeros.
int CDatabase::GetBoundRect(int& minX, int& minY, int& maxX, int& maxY, int layerID,
                            int StrokeID) {
    WaitFinfishSaving();
    std::string sql =
        "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,MAX(PosY) AS "
        "MAXPosY FROM StrokesDataInfo ";
    std::vector<long long> params;
    if (layerID != -1) {
        sql += " WHERE layerID = ? ";
        params.push_back(layerID);
        if (StrokeID != -1) {
            sql += " AND StrokeID <= ? ";
            params.push_back(StrokeID);
        }
    } else if (StrokeID != -1) {
        sql += " WHERE StrokeID <= ? ";
        params.push_back(StrokeID);
    }
    Statement st(m_db, sql.c_str());
    if (!st.ok()) return -1;
    // The parameters were pushed in the order in which their placeholders were added to the text,
    // so the position in the vector gives the binding number, counted from 1.
    for (size_t i = 0; i < params.size(); ++i) st.bindInt(static_cast<int>(i) + 1, params[i]);
    if (st.step() != SQLITE_ROW) return -1;
    ReadCellBounds(st.get(), minX, minY, maxX, maxY);
    return 0;
}

int CDatabase::GetStrokeBoundRect(int StrokeID, int& minX, int& minY, int& maxX, int& maxY) {
    WaitFinfishSaving();
    Statement st(m_db,
                 "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS "
                 "MAXPosX,MAX(PosY) AS MAXPosY FROM StrokesDataInfo WHERE StrokeID = ?");
    if (!st.ok()) return -1;
    st.bindInt(1, StrokeID);
    if (st.step() != SQLITE_ROW) return -1;
    ReadCellBounds(st.get(), minX, minY, maxX, maxY);
    return 0;
}

// Adds the cells of one stroke to out. With data, each value is a new[] array of CELL_BYTES bytes
// that the caller must release with delete[] as unsigned char; without data the values are null.
// Damaged cells are left out.
int CDatabase::GetStrokeInfo(int StrokeID, bool withData,
                             std::map<STROKE_POS, void*, stroke_cmp>& out) {
    WaitFinfishSaving();
    Statement st(m_db, withData
                           ? "SELECT posX, posY, getData FROM StrokesDataInfo WHERE StrokeID = ?"
                           : "SELECT posX, posY FROM StrokesDataInfo WHERE StrokeID = ?");
    if (!st.ok()) return -1;
    st.bindInt(1, StrokeID);
    while (st.step() == SQLITE_ROW) {
        STROKE_POS key = {StrokeID, sqlite3_column_int(st.get(), 0),
                          sqlite3_column_int(st.get(), 1)};
        void* value = nullptr;
        if (withData) {
            std::unique_ptr<unsigned char[]> copy(new unsigned char[CELL_BYTES]);
            if (!ReadCellBlob(st.get(), 2, copy.get(), StrokeID, key.posX, key.posY)) continue;
            // Ownership passes to the map only after decoding succeeded; until then the unique_ptr
            // frees the buffer on the continue above.
            value = copy.release();
        }
        auto it = out.find(key);
        // A value already stored under the key is freed before being replaced, so what the caller
        // passes in must be null or come from new unsigned char[].
        if (it != out.end()) delete[] static_cast<unsigned char*>(it->second);
        out[key] = value;
    }
    return 0;
}

int CDatabase::GetStrokeLayerID(int StrokeID) {
    WaitFinfishSaving();
    // Answers from a single row of the stroke, which speaks for the whole stroke as long as its
    // cells lie on one layer.
    return QueryInt("SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? ", {StrokeID}, -1);
}

int CDatabase::GetLastStroke(int StrokeID, int layerID) {
    WaitFinfishSaving();
    // Strictly below StrokeID, as GetNextStroke is strictly above, so stepping from a stroke never
    // returns that stroke itself.
    return QueryInt("SELECT MAX(StrokeID) FROM StrokesDataInfo WHERE StrokeID < ? AND layerID = ?",
                    {StrokeID, layerID}, 0);
}

int CDatabase::GetNextStroke(int StrokeID, int layerID) {
    WaitFinfishSaving();
    return QueryInt("SELECT MIN(StrokeID) FROM StrokesDataInfo WHERE StrokeID > ? AND layerID = ?",
                    {StrokeID, layerID}, 0);
}

// ---- cursor over the newest versions of a rectangle ----------------------------------------

CELLS_CURSOR CDatabase::BeginGetCellsInfo(int StrokeID, ZP_RECT rect) {
    WaitFinfishSaving();
    // getData is neither grouped nor aggregated: SQLite takes such a column from the row that
    // supplied the single MAX, so the pixels belong to the newest stroke. A second aggregate such
    // as MIN would break that pairing. No layer is asked for, so the newest version of a position
    // may come from any layer.
    sqlite3_stmt* st = Prepare(
        "SELECT MAX(StrokeID), posX,  posY, getData FROM StrokesDataInfo WHERE StrokeID <= ? AND "
        "posX>= ? AND posX <= ? AND posY >= ? AND posY <= ? group by posX, posY",
        "Error0:");
    if (st == nullptr) return nullptr;
    // Both ends are inclusive: x = 2 with width = 3 selects columns 2 to 5. The sums are made in
    // 64 bits so that a large rectangle does not overflow.
    long long params[] = {StrokeID, rect.x, static_cast<long long>(rect.x) + rect.width, rect.y,
                          static_cast<long long>(rect.y) + rect.height};
    for (int i = 0; i < 5; ++i) sqlite3_bind_int64(st, i + 1, params[i]);
    // The statement itself is the cursor. It stays open between calls of GetNextCellsInfo until
    // EndGetCellsInfo finalizes it.
    return st;
}

// Appends up to count further cells and returns how many; fewer than count means the rows have run
// out or a step failed. Damaged cells are skipped without being counted. A null cursor or a count
// of 0 or less gives 0.
int CDatabase::GetNextCellsInfo(CELLS_CURSOR handle, std::vector<CELL_ITEM>& items, int count,
                                std::mutex* itemsMutex, std::mutex* cancelMutex) {
    std::printf("before sqlite3_step \n");
    if (count <= 0 || handle == nullptr) return 0;
    sqlite3_stmt* st = static_cast<sqlite3_stmt*>(handle);
    int appended = 0;
    while (appended < count && sqlite3_step(st) == SQLITE_ROW) {
        // The mutex serves as a signal: the work goes on while another thread holds it, and being
        // able to lock it means cancel. The calling thread must not hold it itself. Cells appended
        // before the cancel stay in items although -1 is returned, and the row just stepped to is
        // dropped.
        if (cancelMutex != nullptr && cancelMutex->try_lock()) {
            cancelMutex->unlock();
            return -1;
        }
        std::printf("one step \n");
        std::unique_ptr<CELL_ITEM> item(new CELL_ITEM);
        item->kind = sqlite3_column_int(st, 0);
        item->x = sqlite3_column_int(st, 1);
        item->y = sqlite3_column_int(st, 2);
        if (!ReadCellBlob(st, 3, item->data, item->kind, item->x, item->y)) continue;
        if (itemsMutex != nullptr) {
            // Locked for the append alone, so a thread consuming the items does not wait for
            // queries and decoding.
            std::lock_guard<std::mutex> lk(*itemsMutex);
            items.push_back(*item);
        } else {
            items.push_back(*item);
        }
        ++appended;
    }
    return appended;
}

int CDatabase::EndGetCellsInfo(CELLS_CURSOR handle) {
    if (handle != nullptr) sqlite3_finalize(static_cast<sqlite3_stmt*>(handle));
    return 0;
}

// ---- cutting the history -------------------------------------------------------------------

int CDatabase::DeleteAboveStrokes(int StrokeID) {
    // Without the wait, a queued version above StrokeID could reach the file after the delete and
    // bring the cut history back. The cut applies to every layer.
    WaitFinfishSaving();
    return ExecWrite("DELETE FROM StrokesDataInfo WHERE StrokeID > ?", {StrokeID});
}

int CDatabase::DeleteBelowStrokes(int StrokeID, int layerID) {
    STROKE_POSXY_MAP newest;
    if (GetMaxStrokesInfo(StrokeID, newest, layerID) != 0) {
        std::fprintf(stderr, "kestrum: cannot read the cell history to compact it\n");
        return -1;
    }
    DirectWriteLock lk(*this);
    // A savepoint, so that the compaction also nests inside the opening of an older file.
    if (Exec("SAVEPOINT compact_history;") != SQLITE_OK) return -1;
    Statement st(m_db,
                 "delete from StrokesDataInfo where StrokeID <> ? AND posX = ? AND posY =?");
    bool ok = st.ok();
    for (auto it = newest.begin(); ok && it != newest.end(); ++it) {
        st.bindInts({it->second, it->first.posX, it->first.posY});
        ok = st.step() == SQLITE_DONE;
        // A statement that has been stepped refuses new bindings until it is reset, so the next
        // pass depends on this.
        sqlite3_reset(st.get());
    }
    if (ok && Exec("RELEASE compact_history;") == SQLITE_OK) return 0;
    // The message is printed before the rollback, whose own statements would replace it.
    std::fprintf(stderr, "kestrum: compacting the cell history failed: %s\n",
                 sqlite3_errmsg(m_db));
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it removes
    // it, so that an enclosing transaction can carry on.
    Exec("ROLLBACK TO compact_history;");
    Exec("RELEASE compact_history;");
    return -1;
}

// ---- writing areas -------------------------------------------------------------------------

int CDatabase::PasteImageDataToLayer(int x, int y, int layerID, unsigned char* image, int width,
                                     int height, int StrokeID) {
    if (image == nullptr || width <= 0 || height <= 0) return -1;
    STROKE_POSXY_MAP history;
    if (GetMaxStrokesInfo(StrokeID, history, layerID) != 0) return -1;

    // The range of cells the image touches, in cell units. An image at x = -10 with width 20 spans
    // columns -1 to 0, which needs the rounding down of FloorDiv64.
    const int c0 = FloorDiv64(x), c1 = FloorDiv64(x + width);
    const int r0 = FloorDiv64(y), r1 = FloorDiv64(y + height);
    std::unique_ptr<unsigned char[]> cell(new unsigned char[CELL_BYTES]);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            auto it = history.find({c, r});
            // A stored version that cannot be read starts transparent like a new cell.
            bool stored = it != history.end() &&
                          GetCellInfoDirect(cell.get(), c, r, it->second) == 0;
            if (!stored) std::memset(cell.get(), 0, CELL_BYTES);
            bool replace = !stored || (c == c0 && x % 64 != 0);
            for (int j = 0; j < 64; ++j) {
                // The image row that falls on row j of this cell. For y = -10 and r = -1 it is j -
                // 54, so image row 0 lands on cell row 54; rows outside the image are left as they
                // were.
                int py = r * 64 - y + j;
                if (py < 0 || py >= height) continue;
                for (int i = 0; i < 64; ++i) {
                    int px = c * 64 - x + i;
                    if (px < 0 || px >= width) continue;
                    // The image is tightly packed, four bytes per pixel with no padding between
                    // rows. The offset is computed in size_t, as it may exceed an int for large
                    // images.
                    const unsigned char* src = image + (static_cast<size_t>(py) * width + px) * 4;
                    unsigned char* dst = cell.get() + (j * 64 + i) * 4;
                    if (replace) {
                        std::memcpy(dst, src, 4);
                        continue;
                    }
                    // Skipping is more than a shortcut: the rounding in the alpha formula below
                    // would turn an empty pixel over an empty pixel into alpha 1.
                    if (src[3] == 0) continue;
                    // The image goes under what the cell already holds.
                    int under = 255 - dst[3];
                    // The source colour is weighted by the room left above it and not by its own
                    // alpha, which fits premultiplied pixels. With dst alpha 128, under is 127,
                    // and a source colour of 200 adds 200 * 127 / 256 = 99. An opaque dst has
                    // under = 0 and stays unchanged.
                    for (int k = 0; k < 3; ++k) {
                        int v = dst[k] + (src[k] * under) / 256;
                        dst[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
                    }
                    dst[3] = static_cast<unsigned char>(255 - ((255 - src[3]) * under) / 256);
                }
            }
            SaveCellInfo(cell.get(), c, r, StrokeID, layerID);
        }
    }
    return 0;
}

// Copies the newest version of each readable cell, not the history, as one new stroke on the
// target layer. Cells the target has at other positions are not removed. Copying a layer onto
// itself does nothing and succeeds.
int CDatabase::CopyLayer(int fromLayerID, int toLayerID) {
    if (fromLayerID == toLayerID) return 0;
    // One above the highest stroke of the whole document, not of the source layer, so the copied
    // cells cannot collide with a stroke number another layer uses. It is taken once, before the
    // first save, so the copy stays a single stroke.
    int newStroke = GetMaxStroke(-1) + 1;
    int fromStroke = GetMaxStroke(fromLayerID);
    std::vector<qv_layer_info> rows;
    // The rows are fetched only to make sure that the source layer has an entry; their contents
    // are not used.
    if (fromStroke < 0 || GetLayerInfo(fromLayerID, rows) != 0) {
        std::fprintf(stderr, "kestrum: layer %d has no cells or no row to copy\n", fromLayerID);
        return -1;
    }
    STROKE_POSXY_MAP history;
    if (GetMaxStrokesInfo(fromStroke, history, fromLayerID) != 0) return -1;
    std::unique_ptr<unsigned char[]> cell(new unsigned char[CELL_BYTES]);
    for (const auto& e : history) {
        // A damaged cell is skipped and the copy carries on with the others, so a return of 0 does
        // not promise that every cell was copied.
        if (GetCellInfoDirect(cell.get(), e.first.posX, e.first.posY, e.second) != 0) continue;
        SaveCellInfo(cell.get(), e.first.posX, e.first.posY, newStroke, toLayerID);
    }
    return 0;
}
