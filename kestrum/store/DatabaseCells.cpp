// Cell versions: single versions, history maps, bounds, cuts of the history and area writes.
#include "kestrum/store/Database.h"

#include "kestrum/common/Check.h"

#include "kestrum/store/CellBlob.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/DatabaseUnwritten.h"
#include "kestrum/store/HelperThreads.h"
#include "kestrum/files/Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <utility>

using kestrum_common::Statement;

namespace {

int FloorDiv64(int v) { return v >= 0 ? v / 64 : -((-(long long)v + 63) / 64); }

const char* const kSelectCell =
    "SELECT getData, layerID FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?";
// A version and the layer's older versions of its cell, newest first: a version's chain is
// usually the versions right below it.
const char* const kSelectChain =
    "SELECT StrokeID, getData FROM StrokesDataInfo WHERE layerID = ? AND posX = ? AND posY = ? AND StrokeID <= ? "
    "ORDER BY StrokeID DESC";
// Batches of at least this many versions are decoded on several threads.
const size_t kParallelDecodeCells = 64;
// Threads besides the caller's that decode a batch.
const unsigned kDecodeHelpers = 3;
// The reading thread hands versions over to them this many at a time.
const size_t kHandOverCells = 16;

// Copies a blob column into blob (empty for a NULL one).
void CopyBlob(sqlite3_stmt* st, int column, std::vector<unsigned char>& blob) {
    const unsigned char* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, column));
    const int bytes = sqlite3_column_bytes(st, column);
    if (b == nullptr || bytes <= 0)
        blob.clear();
    else
        blob.assign(b, b + bytes);
}

}  // namespace

// ---- cached statements ---------------------------------------------------------------------

CDatabase::StatementLease::StatementLease(CDatabase& db, CachedStatement& cached, const char* sql,
                                          const char* errorPrefix)
    : m_cached(cached), m_lock(cached.mutex) {
    if (m_cached.stmt == nullptr) m_cached.stmt = db.Prepare(sql, errorPrefix);
}

CDatabase::StatementLease::~StatementLease() { Release(); }

void CDatabase::StatementLease::Release() {
    if (!m_lock.owns_lock()) return;
    if (m_cached.stmt != nullptr) {
        sqlite3_reset(m_cached.stmt);
        sqlite3_clear_bindings(m_cached.stmt);
    }
    m_lock.unlock();
}

void CDatabase::FinalizeCachedStatements() {
    for (CachedStatement* c : {&m_cellDirectStmt, &m_cellNewestStmt, &m_cellChainStmt}) {
        std::lock_guard<std::mutex> lk(c->mutex);
        if (c->stmt != nullptr) sqlite3_finalize(c->stmt);
        c->stmt = nullptr;
    }
}

// ---- single versions -----------------------------------------------------------------------

bool CDatabase::FetchCellBlob(int stroke, int x, int y, std::vector<unsigned char>& blob, int* layerID) {
    StatementLease st(*this, m_cellDirectStmt, kSelectCell, "Error2:");
    sqlite3_stmt* raw = st.get();
    if (raw == nullptr) return false;
    sqlite3_bind_int(raw, 1, stroke);
    sqlite3_bind_int(raw, 2, x);
    sqlite3_bind_int(raw, 3, y);
    if (sqlite3_step(raw) != SQLITE_ROW) return false;
    // A NULL or empty blob is kept empty: it decodes as a damaged cell.
    CopyBlob(raw, 0, blob);
    if (layerID != nullptr) *layerID = sqlite3_column_int(raw, 1);
    return true;
}

bool CDatabase::FetchChain(int layerID, int x, int y, int stroke, bool exact, int& head,
                           kestrum_store::CellBlobArena& arena, std::vector<kestrum_store::CellBlobRef>& chain) {
    chain.clear();
    StatementLease st(*this, m_cellChainStmt, kSelectChain, "Error2:");
    sqlite3_stmt* raw = st.get();
    if (raw == nullptr) return false;
    const int params[] = {layerID, x, y, stroke};
    for (int i = 0; i < 4; ++i) sqlite3_bind_int(raw, i + 1, params[i]);
    if (sqlite3_step(raw) != SQLITE_ROW) return false;
    head = sqlite3_column_int(raw, 0);
    if (exact && head != stroke) return false;
    // A NULL blob is kept empty: it decodes as a damaged cell.
    auto take = [&] {
        const int bytes = sqlite3_column_bytes(raw, 1);
        chain.push_back(arena.Put(sqlite3_column_blob(raw, 1), bytes > 0 ? size_t(bytes) : 0));
    };
    take();
    // Each base is further down the walk; versions written in between later are passed over.
    // The decoder checks the links, so a chain cut short here reads as a damaged cell.
    kestrum_store::CellBlobHeader header;
    while (kestrum_store::ReadCellBlobHeader(chain.back().data, chain.back().size, header) &&
           header.method == kestrum_store::CELL_BLOB_DELTA) {
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW && sqlite3_column_int(raw, 0) > header.baseStroke) {
        }
        if (rc != SQLITE_ROW || sqlite3_column_int(raw, 0) != header.baseStroke) break;
        take();
    }
    return true;
}

bool CDatabase::DecodeStoredCell(int stroke, int x, int y, const void* blob, int bytes, unsigned char* out,
                                 int layerID) {
    thread_local std::vector<unsigned char> scratch;
    if (out == nullptr) {
        scratch.resize(CELL_BYTES);
        out = scratch.data();
    }
    kestrum_store::CellBlobHeader header;
    const bool readable =
        blob != nullptr && bytes > 0 && kestrum_store::ReadCellBlobHeader(blob, size_t(bytes), header);
    const kestrum_store::CellKey key{stroke, x, y};
    if (readable && header.method != kestrum_store::CELL_BLOB_DELTA &&
        kestrum_store::DecodeCell(blob, size_t(bytes), key, nullptr, out))
        return true;
    if (readable && header.method == kestrum_store::CELL_BLOB_DELTA) {
        // The chain is read in one walk down the layer's versions of the cell; a second walk
        // reads it whole when the save thread made part of it stand alone meanwhile.
        std::vector<unsigned char> row;
        kestrum_store::CellBlobArena arena;
        std::vector<kestrum_store::CellBlobRef> chain;
        for (int attempt = 0; attempt < 2; ++attempt) {
            int head = 0;
            if (layerID < 0 && !FetchCellBlob(stroke, x, y, row, &layerID)) break;
            if (FetchChain(layerID, x, y, stroke, true, head, arena, chain) &&
                kestrum_store::DecodeChain(chain.data(), chain.size(), key, out))
                return true;
        }
    }
    // A blob that is not a whole cell is damage of the file and reads as a missing version.
    NoteDamagedCell(stroke, x, y, bytes > 0 ? size_t(bytes) : 0, layerID);
    return false;
}

int CDatabase::GetCellInfoDirect(unsigned char* out, int posX, int posY, int StrokeID) {
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (const unsigned char* queued = FindQueuedLocked({StrokeID, posX, posY})) {
            if (out != nullptr) std::memcpy(out, queued, CELL_BYTES);
            return 0;
        }
    }
    // Decoded after the statement is let go, so that threads reading cells decode side by side.
    thread_local std::vector<unsigned char> blob;
    int layerID = 0;
    if (!FetchCellBlob(StrokeID, posX, posY, blob, &layerID)) return -1;
    return DecodeStoredCell(StrokeID, posX, posY, blob.data(), int(blob.size()), out, layerID) ? 0 : -1;
}

int CDatabase::GetLayerCellDirect(unsigned char* out, int posX, int posY, int StrokeID, int layerID) {
    std::vector<char> found;
    GetLayerCellsDirect(layerID, {STROKE_POS{StrokeID, posX, posY}}, {out}, found);
    return found[0] != 0 ? 0 : -1;
}

int CDatabase::GetLayerCellsDirect(int layerID, const std::vector<STROKE_POS>& keys,
                                   const std::vector<unsigned char*>& outs, std::vector<char>& found) {
    const size_t n = keys.size();
    found.assign(n, 0);
    // Pending versions first, as for single versions; the others are read from the file.
    struct Item {
        size_t index;
        std::vector<kestrum_store::CellBlobRef> chain;  // empty: no such version in the layer
    };
    std::vector<Item> items;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        for (size_t i = 0; i < n; ++i) {
            if (const unsigned char* queued = FindQueuedLocked(keys[i])) {
                if (outs[i] != nullptr) std::memcpy(outs[i], queued, CELL_BYTES);
                found[i] = 1;
            } else {
                items.push_back(Item{i, {}});
            }
        }
    }
    auto decode = [&](size_t k) {
        const Item& item = items[k];
        // A version read only to be checked is decoded into a scratch cell of the thread.
        thread_local std::vector<unsigned char> scratch(CELL_BYTES);
        unsigned char* out = outs[item.index] != nullptr ? outs[item.index] : scratch.data();
        const STROKE_POS& key = keys[item.index];
        if (!item.chain.empty() &&
            kestrum_store::DecodeChain(item.chain.data(), item.chain.size(),
                                       kestrum_store::CellKey{key.StrokeID, key.posX, key.posY}, out))
            found[item.index] = 1;
    };
    // The batch is read in one read transaction of the connection, held by a statement left
    // open: every statement of the batch then spares taking and dropping the file's lock and
    // checking the file for changes.
    std::unique_ptr<Statement> hold;
    if (items.size() > 1) {
        hold.reset(new Statement(m_db, "SELECT 1 FROM StrokesDataInfo LIMIT 1"));
        if (hold->ok()) hold->step();
    }
    // Each version is decoded as soon as its blobs are read: by this thread alone for a few, by
    // the helper threads too for many, while this thread reads the next ones. The versions read
    // are handed over a few at a time, and a helper waits on the condition only when it has
    // caught up with the reading.
    kestrum_store::CellBlobArena arena;
    auto read = [&](size_t k) {
        Item& item = items[k];
        const STROKE_POS& key = keys[item.index];
        int head = 0;
        if (FetchChain(layerID, key.posX, key.posY, key.StrokeID, true, head, arena, item.chain)) return;
        // Not among the layer's versions: a row of this key of whatever layer, as
        // GetCellInfoDirect reads it.
        item.chain.clear();
        std::vector<unsigned char> blob;
        int rowLayer = 0;
        if (FetchCellBlob(key.StrokeID, key.posX, key.posY, blob, &rowLayer) && rowLayer != layerID &&
            !FetchChain(rowLayer, key.posX, key.posY, key.StrokeID, true, head, arena, item.chain))
            item.chain.clear();
    };
    if (items.size() < kParallelDecodeCells) {
        for (size_t k = 0; k < items.size(); ++k) {
            read(k);
            decode(k);
        }
    } else {
        std::atomic<size_t> next{0}, produced{0};
        std::atomic<int> waiting{0};
        std::mutex m;
        std::condition_variable readMore;
        auto help = [&] {
            for (;;) {
                const size_t k = next.fetch_add(1);
                if (k >= items.size()) return;
                if (produced.load() <= k) {
                    std::unique_lock<std::mutex> lk(m);
                    ++waiting;
                    readMore.wait(lk, [&] { return produced.load() > k; });
                    --waiting;
                }
                decode(k);
            }
        };
        kestrum_store::HelperThreads::Shared().Run(kDecodeHelpers, [&](unsigned slot) {
            if (slot != 0) return help();
            for (size_t k = 0; k < items.size(); ++k) {
                read(k);
                if ((k + 1) % kHandOverCells != 0 && k + 1 != items.size()) continue;
                produced.store(k + 1);
                if (waiting.load() > 0) {
                    std::lock_guard<std::mutex> lk(m);
                    readMore.notify_all();
                }
            }
            help();
        });
    }
    // A chain read while the save thread made part of it stand alone reads whole the second
    // time; what still does not decode is damaged.
    for (const Item& item : items) {
        const STROKE_POS& key = keys[item.index];
        if (found[item.index] != 0 || item.chain.empty()) continue;
        unsigned char* out = outs[item.index];
        const kestrum_store::CellBlobRef head = item.chain[0];
        found[item.index] =
            DecodeStoredCell(key.StrokeID, key.posX, key.posY, head.data, int(head.size), out, layerID) ? 1 : 0;
    }
    int count = 0;
    for (char f : found) count += f;
    return count;
}

int CDatabase::GetCellInfo(unsigned char* out, int posX, int posY, int StrokeID, int layerID, int* foundStroke) {
    // The newest queued version of this cell and layer at or below StrokeID (or one a failed
    // write left unwritten). Pending entries were saved after those being written, and both after
    // the unwritten ones, so they win at equal stroke numbers.
    int queuedStroke = INT_MIN;
    std::unique_ptr<unsigned char[]> queuedData;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        const unsigned char* best = nullptr;
        for (const auto& e : m_unwritten->cells) {
            if (e.first.StrokeID > StrokeID) break;
            if (e.first.posX == posX && e.first.posY == posY && e.second.layerID == layerID &&
                e.first.StrokeID >= queuedStroke) {
                queuedStroke = e.first.StrokeID;
                best = e.second.data.data();
            }
        }
        for (const PendingCells* cells : {&m_writingCells, &m_pendingCells}) {
            for (const auto& e : *cells) {
                if (e.first.StrokeID > StrokeID) break;
                if (e.first.posX == posX && e.first.posY == posY && e.second.layerID == layerID &&
                    e.first.StrokeID >= queuedStroke) {
                    queuedStroke = e.first.StrokeID;
                    best = e.second.data;
                }
            }
        }
        if (best != nullptr) {
            if (queuedStroke == StrokeID) {
                if (out != nullptr) std::memcpy(out, best, CELL_BYTES);
                if (foundStroke != nullptr) *foundStroke = StrokeID;
                return 0;
            }
            if (out != nullptr) {
                queuedData.reset(new unsigned char[CELL_BYTES]);
                std::memcpy(queuedData.get(), best, CELL_BYTES);
            }
        }
    }

    int fileStroke = INT_MIN;
    if (out == nullptr) {
        StatementLease st(*this, m_cellNewestStmt,
                          "SELECT StrokeID FROM StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) AS "
                          "MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= ? AND posX = ? AND posY = ? AND "
                          "layerID = ?) AND posX = ? AND posY = ?",
                          "Error3:");
        sqlite3_stmt* raw = st.get();
        if (raw == nullptr) return -1;
        int params[] = {StrokeID, posX, posY, layerID, posX, posY};
        for (int i = 0; i < 6; ++i) sqlite3_bind_int(raw, i + 1, params[i]);
        // A queued version at least as new answers without the file's.
        if (sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) > queuedStroke)
            fileStroke = sqlite3_column_int(raw, 0);
    } else {
        // The newest version of the layer's cell at or below StrokeID with its chain, in one walk
        // down the layer's versions of the cell.
        kestrum_store::CellBlobArena arena;
        std::vector<kestrum_store::CellBlobRef> chain;
        int head = 0;
        if (FetchChain(layerID, posX, posY, StrokeID, false, head, arena, chain) && head > queuedStroke &&
            (kestrum_store::DecodeChain(chain.data(), chain.size(), kestrum_store::CellKey{head, posX, posY}, out) ||
             DecodeStoredCell(head, posX, posY, chain[0].data, int(chain[0].size), out, layerID)))
            fileStroke = head;
    }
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
        const sqlite3_int64 v = sqlite3_column_int64(st, i);
        *out[i] = int(std::max<sqlite3_int64>(-CELL_POSITION_LIMIT, std::min<sqlite3_int64>(CELL_POSITION_LIMIT, v)));
    }
}

}  // namespace

// ---- maps and numbers over many rows -------------------------------------------------------

int CDatabase::ReadLayerHistories(int StrokeID) {
    ForgetLayerHistories();
    WaitFinfishSaving();
    auto read = std::make_unique<LayerHistories>();
    read->stroke = StrokeID;
    {
        // Each layer's newest stroke, as GetMaxStroke gives it.
        Statement st(m_db, "SELECT layerID, MAX(StrokeID) FROM StrokesDataInfo GROUP BY layerID");
        if (!st.ok()) return -1;
        int rc = SQLITE_ROW;
        while ((rc = st.step()) == SQLITE_ROW) {
            // Only a whole number in range is a layer id a question can name.
            if (sqlite3_column_type(st.get(), 0) != SQLITE_INTEGER) continue;
            const sqlite3_int64 id = sqlite3_column_int64(st.get(), 0);
            if (id < INT_MIN || id > INT_MAX) continue;
            read->layers[int(id)].first = sqlite3_column_int(st.get(), 1);
        }
        if (rc != SQLITE_DONE) return -1;
    }
    {
        Statement st(m_db,
                     "SELECT layerID, MAX(StrokeID), posX, posY FROM StrokesDataInfo WHERE StrokeID <= ? "
                     "GROUP BY layerID, posX, posY");
        if (!st.ok()) return -1;
        st.bindInt(1, StrokeID);
        int rc = SQLITE_ROW;
        while ((rc = st.step()) == SQLITE_ROW) {
            if (sqlite3_column_type(st.get(), 0) != SQLITE_INTEGER) continue;
            const sqlite3_int64 id = sqlite3_column_int64(st.get(), 0);
            if (id < INT_MIN || id > INT_MAX) continue;
            auto layer = read->layers.find(int(id));
            if (layer == read->layers.end()) continue;
            STROKE_POSXY pos;
            if (ReadCellPosition(st.get(), 2, 3, pos)) layer->second.second[pos] = sqlite3_column_int(st.get(), 1);
        }
        if (rc != SQLITE_DONE) return -1;
    }
    m_layerHistories = std::move(read);
    return 0;
}

void CDatabase::ForgetLayerHistories() { m_layerHistories.reset(); }

int CDatabase::GetMaxStrokesInfo(int StrokeID, STROKE_POSXY_MAP& out, int layerID) {
    if (m_layerHistories != nullptr && layerID >= 0 && out.empty()) {
        // A layer's history map at any stroke from its newest on is the one at its newest.
        auto layer = m_layerHistories->layers.find(layerID);
        if (layer == m_layerHistories->layers.end()) return 0;  // a layer without cells
        const int newest = layer->second.first;
        if (std::min(StrokeID, newest) == std::min(m_layerHistories->stroke, newest)) {
            out.swap(layer->second.second);
            m_layerHistories->layers.erase(layer);
            return 0;
        }
    }
    WaitFinfishSaving();
    const char* sql = layerID >= 0 ? "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE StrokeID <= ?"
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
    AddUnwrittenVersions(StrokeID, layerID, out);
    return 0;
}

int CDatabase::GetStrokesInfoFrom(int fromStroke, STROKE_POSXY_MAP* fromMap, int toStroke, STROKE_POSXY_MAP* outMap,
                                  int layerID) {
    if (fromMap == nullptr || outMap == nullptr) return -1;
    WaitFinfishSaving();
    if (fromStroke == toStroke) {
        if (outMap != fromMap) *outMap = *fromMap;
        return 0;
    }
    bool forward = fromStroke < toStroke;
    // The stroke range picks the rows (+layerID keeps the planner off the layer's index, which
    // would read every version of the layer to find the few of these strokes).
    Statement st(m_db, forward ? "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE "
                                 "StrokeID > ? AND StrokeID < ? AND +layerID = ? order by StrokeID"
                               : "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE "
                                 "StrokeID > ? AND StrokeID <= ? AND +layerID = ? order by StrokeID");
    if (!st.ok()) return -1;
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
    // one grouped query over the layer answers faster than one query per cell; it reads every
    // version of the layer, so a few cells of a large layer are asked for one by one.
    const size_t perCellLimit = std::max<size_t>(32, fromMap->size() / 8);
    STROKE_POSXY_MAP at;
    bool grouped = changed.size() > perCellLimit && GetMaxStrokesInfo(toStroke, at, layerID) == 0;
    for (const STROKE_POSXY& pos : changed) {
        auto it = result.find(pos);
        if (it == result.end()) continue;
        result.erase(it);
        if (grouped) {
            auto a = at.find(pos);
            if (a != at.end()) result[pos] = a->second;
            continue;
        }
        int found = -1;
        if (GetCellInfo(nullptr, pos.posX, pos.posY, toStroke, layerID, &found) == 0) result[pos] = found;
    }
    *outMap = std::move(result);
    return 0;
}

int CDatabase::GetMaxStroke(int layerID) {
    if (m_layerHistories != nullptr && layerID != -1) {
        auto layer = m_layerHistories->layers.find(layerID);
        return layer == m_layerHistories->layers.end() ? -1 : layer->second.first;
    }
    WaitFinfishSaving();
    int newest = layerID == -1 ? QueryInt("SELECT MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo", {}, 0)
                               : QueryInt(
                                     "SELECT StrokeID FROM  StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) "
                                     "AS MAXVALUE FROM StrokesDataInfo where layerID = ?)",
                                     {layerID}, -1);
    // The versions a failed write left unwritten are shown still.
    std::lock_guard<std::mutex> lk(m_queueMutex);
    for (const auto& c : m_unwritten->cells)
        if (layerID == -1 || c.second.layerID == layerID) newest = std::max(newest, c.first.StrokeID);
    return newest;
}

int CDatabase::GetMinStroke(int layerID) {
    WaitFinfishSaving();
    if (layerID == -1) return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo", {}, 0);
    return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo where layerID = ?", {layerID}, 0);
}

int CDatabase::GetBoundRect(int& minX, int& minY, int& maxX, int& maxY, int layerID, int StrokeID) {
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
    for (size_t i = 0; i < params.size(); ++i) st.bindInt(static_cast<int>(i) + 1, params[i]);
    if (st.step() != SQLITE_ROW) return -1;
    const bool stored = sqlite3_column_type(st.get(), 0) != SQLITE_NULL;
    ReadCellBounds(st.get(), minX, minY, maxX, maxY);
    // The versions a failed write left unwritten are shown still.
    STROKE_POSXY_MAP unwritten;
    AddUnwrittenVersions(StrokeID == -1 ? INT_MAX : StrokeID, layerID, unwritten);
    bool any = stored;
    for (const auto& c : unwritten) {
        const STROKE_POSXY& p = c.first;
        minX = any ? std::min(minX, p.posX) : p.posX;
        minY = any ? std::min(minY, p.posY) : p.posY;
        maxX = any ? std::max(maxX, p.posX) : p.posX;
        maxY = any ? std::max(maxY, p.posY) : p.posY;
        any = true;
    }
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

int CDatabase::GetStrokeInfo(int StrokeID, bool withData, STROKE_CELLS_MAP& out) {
    WaitFinfishSaving();
    Statement st(m_db, withData ? "SELECT posX, posY, getData FROM StrokesDataInfo WHERE StrokeID = ?"
                                : "SELECT posX, posY FROM StrokesDataInfo WHERE StrokeID = ?");
    if (!st.ok()) return -1;
    st.bindInt(1, StrokeID);
    while (st.step() == SQLITE_ROW) {
        STROKE_POS key = {StrokeID, sqlite3_column_int(st.get(), 0), sqlite3_column_int(st.get(), 1)};
        std::unique_ptr<unsigned char[]> value;
        if (withData) {
            value.reset(new unsigned char[CELL_BYTES]);
            if (!DecodeStoredCell(StrokeID, key.posX, key.posY, sqlite3_column_blob(st.get(), 2),
                                  sqlite3_column_bytes(st.get(), 2), value.get()))
                continue;
        }
        out[key] = std::move(value);
    }
    return 0;
}

int CDatabase::GetStrokeLayerID(int StrokeID) {
    WaitFinfishSaving();
    return QueryInt("SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? ", {StrokeID}, -1);
}

int CDatabase::GetLastStroke(int StrokeID, int layerID) {
    WaitFinfishSaving();
    return QueryInt("SELECT MAX(StrokeID) FROM StrokesDataInfo WHERE StrokeID < ? AND layerID = ?", {StrokeID, layerID},
                    0);
}

int CDatabase::GetNextStroke(int StrokeID, int layerID) {
    WaitFinfishSaving();
    return QueryInt("SELECT MIN(StrokeID) FROM StrokesDataInfo WHERE StrokeID > ? AND layerID = ?", {StrokeID, layerID},
                    0);
}

// ---- cursor over the newest versions of a rectangle ----------------------------------------

CELLS_CURSOR CDatabase::BeginGetCellsInfo(int StrokeID, ZP_RECT rect) {
    WaitFinfishSaving();
    sqlite3_stmt* st = Prepare(
        "SELECT MAX(StrokeID), posX,  posY, getData FROM StrokesDataInfo WHERE StrokeID <= ? AND "
        "posX>= ? AND posX <= ? AND posY >= ? AND posY <= ? group by posX, posY",
        "Error0:");
    if (st == nullptr) return nullptr;
    long long params[] = {StrokeID, rect.x, static_cast<long long>(rect.x) + rect.width, rect.y,
                          static_cast<long long>(rect.y) + rect.height};
    for (int i = 0; i < 5; ++i) sqlite3_bind_int64(st, i + 1, params[i]);
    return st;
}

int CDatabase::GetNextCellsInfo(CELLS_CURSOR handle, std::vector<CELL_ITEM>& items, int count, std::mutex* itemsMutex,
                                std::mutex* cancelMutex) {
    KS_TRACE("before sqlite3_step \n");
    if (count <= 0 || handle == nullptr) return 0;
    sqlite3_stmt* st = static_cast<sqlite3_stmt*>(handle);
    int appended = 0;
    while (appended < count && sqlite3_step(st) == SQLITE_ROW) {
        if (cancelMutex != nullptr && cancelMutex->try_lock()) {
            cancelMutex->unlock();
            return -1;
        }
        KS_TRACE("one step \n");
        std::unique_ptr<CELL_ITEM> item(new CELL_ITEM);
        item->kind = sqlite3_column_int(st, 0);
        item->x = sqlite3_column_int(st, 1);
        item->y = sqlite3_column_int(st, 2);
        if (!DecodeStoredCell(item->kind, item->x, item->y, sqlite3_column_blob(st, 3), sqlite3_column_bytes(st, 3),
                              item->data))
            continue;
        if (itemsMutex != nullptr) {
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

int CDatabase::DeleteAboveStrokes(int StrokeID) { return CutHistoryAbove(StrokeID, INT_MAX); }

int CDatabase::CutHistoryAbove(int StrokeID, int EventIndex) {
    WaitFinfishSaving();
    // Versions are stored only against older ones: every version kept stays readable.
    std::vector<kestrum_store::DirectWrite> writes = {
        kestrum_store::StatementWrite("DELETE FROM StrokesDataInfo WHERE StrokeID > ?", {StrokeID})};
    if (EventIndex != INT_MAX) {
        writes.push_back(kestrum_store::StatementWrite(kestrum_store::kDeleteAboveEvents, {EventIndex, 3, 4, 7, 8}));
        // Painting goes on from the cursor: the document stands at the end of its log again.
        writes.push_back(kestrum_store::StatementWrite("DELETE FROM HistoryPosition", {},
                                                       kestrum_files::kHistoryPositionTable.name));
    }
    // (the save thread learns of the cut under the write lock, before it writes another row)
    BeforeDirectWrite();
    DirectWriteLock lk(*this);
    const DirectOutcome outcome = DirectWritesLocked(std::move(writes), DirectWriteMode::New);
    ++m_cutGeneration;
    return outcome == DirectOutcome::Written ? 0 : -1;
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
    // The versions kept are made to stand alone before the ones they may be stored against go.
    kestrum_store::CellEncoder encoder;
    std::vector<unsigned char> blob, cell(CELL_BYTES);
    bool ok = true;
    for (auto it = newest.begin(); ok && it != newest.end(); ++it) {
        const int stroke = it->second, x = it->first.posX, y = it->first.posY;
        kestrum_store::CellBlobHeader header;
        int rowLayer = 0;
        if (!FetchCellBlob(stroke, x, y, blob, &rowLayer) ||
            !kestrum_store::ReadCellBlobHeader(blob.data(), blob.size(), header) ||
            header.method != kestrum_store::CELL_BLOB_DELTA)
            continue;
        // One that cannot be read stays as it is, unreadable as before.
        if (DecodeStoredCell(stroke, x, y, blob.data(), int(blob.size()), cell.data(), rowLayer))
            ok = StandAloneLocked(stroke, x, y, cell.data(), encoder);
    }
    Statement st(m_db, "delete from StrokesDataInfo where StrokeID <> ? AND posX = ? AND posY =?");
    ok = ok && st.ok();
    for (auto it = newest.begin(); ok && it != newest.end(); ++it) {
        st.bindInts({it->second, it->first.posX, it->first.posY});
        ok = st.step() == SQLITE_DONE;
        sqlite3_reset(st.get());
    }
    if (ok && Exec("RELEASE compact_history;") == SQLITE_OK) {
        ++m_cutGeneration;
        return 0;
    }
    std::fprintf(stderr, "kestrum: compacting the cell history failed: %s\n",
                 kestrum_common::Sayable(sqlite3_errmsg(m_db)).c_str());
    Exec("ROLLBACK TO compact_history;");
    Exec("RELEASE compact_history;");
    ++m_cutGeneration;
    return -1;
}

// ---- writing areas -------------------------------------------------------------------------

int CDatabase::PasteImageDataToLayer(int x, int y, int layerID, unsigned char* image, int width, int height,
                                     int StrokeID) {
    if (image == nullptr || width <= 0 || height <= 0) return -1;
    STROKE_POSXY_MAP history;
    if (GetMaxStrokesInfo(StrokeID, history, layerID) != 0) return -1;

    const int c0 = FloorDiv64(x), c1 = FloorDiv64(x + width);
    const int r0 = FloorDiv64(y), r1 = FloorDiv64(y + height);
    std::unique_ptr<unsigned char[]> cell(new unsigned char[CELL_BYTES]);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            auto it = history.find({c, r});
            // A stored version that cannot be read starts transparent like a new cell.
            bool stored = it != history.end() && GetCellInfoDirect(cell.get(), c, r, it->second) == 0;
            if (!stored) std::memset(cell.get(), 0, CELL_BYTES);
            bool replace = !stored || (c == c0 && x % 64 != 0);
            for (int j = 0; j < 64; ++j) {
                int py = r * 64 - y + j;
                if (py < 0 || py >= height) continue;
                for (int i = 0; i < 64; ++i) {
                    int px = c * 64 - x + i;
                    if (px < 0 || px >= width) continue;
                    const unsigned char* src = image + (static_cast<size_t>(py) * width + px) * 4;
                    unsigned char* dst = cell.get() + (j * 64 + i) * 4;
                    if (replace) {
                        std::memcpy(dst, src, 4);
                        continue;
                    }
                    if (src[3] == 0) continue;
                    // The image goes under what the cell already holds.
                    int under = 255 - dst[3];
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

int CDatabase::CopyLayer(int fromLayerID, int toLayerID) {
    if (fromLayerID == toLayerID) return 0;
    int newStroke = GetMaxStroke(-1) + 1;
    int fromStroke = GetMaxStroke(fromLayerID);
    std::vector<qv_layer_info> rows;
    if (fromStroke < 0 || GetLayerInfo(fromLayerID, rows) != 0) {
        std::fprintf(stderr, "kestrum: layer %d has no cells or no row to copy\n", fromLayerID);
        return -1;
    }
    STROKE_POSXY_MAP history;
    if (GetMaxStrokesInfo(fromStroke, history, fromLayerID) != 0) return -1;
    std::unique_ptr<unsigned char[]> cell(new unsigned char[CELL_BYTES]);
    for (const auto& e : history) {
        if (GetCellInfoDirect(cell.get(), e.first.posX, e.first.posY, e.second) != 0) continue;
        SaveCellInfo(cell.get(), e.first.posX, e.first.posY, newStroke, toLayerID);
    }
    return 0;
}
