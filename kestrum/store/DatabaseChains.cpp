// Chains of cell versions on the save thread: which rows of a batch are stored against the
// previous version of their cell and against which, and rows that rewrite history without
// breaking a chain (see "chains of cell versions" in Database.h).
#include "kestrum/store/Database.h"

#include "kestrum/store/CellBlob.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/RecentVersions.h"

#include <sqlite3.h>

#include <cassert>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

using kestrum_common::Statement;
using kestrum_store::CellChainLink;
using kestrum_store::CellEncodeJob;
using kestrum_store::RecentVersions;

namespace {

CellChainLink LinkOf(const RecentVersions::Version& v) {
    CellChainLink link;
    link.cell = v.cell.get();
    link.stroke = v.stroke;
    link.depth = v.state.depth;
    link.keyBytes = v.state.keyBytes;
    link.deltaBytes = v.state.deltaBytes;
    return link;
}

}  // namespace

void CDatabase::RefreshChainKnowledge() {
    assert(std::this_thread::get_id() == m_saveThreadId);
    const unsigned generation = m_cutGeneration.load();
    if (generation == m_knownGeneration) return;
    m_recent->Clear();
    Statement st(m_db, "SELECT MAX(StrokeID) FROM StrokesDataInfo");
    if (!st.ok() || st.step() != SQLITE_ROW) {
        // Unknown: every row rewrites history, which is always sound; asked again next batch.
        m_fileMaxStroke = LLONG_MAX;
        return;
    }
    m_fileMaxStroke = sqlite3_column_type(st.get(), 0) == SQLITE_NULL ? LLONG_MIN : sqlite3_column_int64(st.get(), 0);
    m_knownGeneration = generation;
}

void CDatabase::PlanBatch(const PendingCells& cells, std::vector<BatchRow>& chained, std::vector<BatchRow>& rewrites,
                          std::vector<CellEncodeJob>& jobs) {
    assert(std::this_thread::get_id() == m_saveThreadId);
    // A row below the newest stored stroke may replace a version others are stored against,
    // unless it writes again the newest version the thread wrote of its cell of its layer
    // (versions are stored against versions of their own layer). Every row of the batch at a
    // position with such a row rewrites history with it. Nothing is stored against a row at the
    // newest stroke or above.
    std::set<STROKE_POSXY, stroke_posxy_cmp> rewritten;
    // The batch is committed unit by unit: a row stored against an earlier row of its cell must
    // not be committed before it. Rows of a cell whose stroke numbers do not rise with their
    // units (a later unit writing an older stroke number) rewrite history too.
    std::map<std::tuple<int, int, int>, unsigned long long> unitOfCell;
    for (const auto& e : cells) {
        const STROKE_POS& k = e.first;
        auto seen = unitOfCell.emplace(std::make_tuple(e.second.layerID, k.posX, k.posY), e.second.unit);
        if (!seen.second) {
            if (seen.first->second > e.second.unit) rewritten.insert(STROKE_POSXY{k.posX, k.posY});
            seen.first->second = e.second.unit;
        }
        if (k.StrokeID >= m_fileMaxStroke) continue;
        const RecentVersions::Entry* r = m_recent->Find(e.second.layerID, k.posX, k.posY);
        if (r == nullptr || r->newest.stroke != k.StrokeID) rewritten.insert(STROKE_POSXY{k.posX, k.posY});
    }
    // The previous versions the batch reads are read in one read transaction (see
    // GetLayerCellsDirect).
    Statement hold(m_db, "SELECT 1 FROM StrokesDataInfo LIMIT 1");
    if (hold.ok()) hold.step();
    // The batch is in stroke order: a cell's earlier row in it is the base of its next one.
    std::map<std::tuple<int, int, int>, int> lastJob;
    jobs.reserve(cells.size());
    for (const auto& e : cells) {
        const STROKE_POS& k = e.first;
        const int layer = e.second.layerID;
        if (rewritten.count(STROKE_POSXY{k.posX, k.posY}) != 0) {
            rewrites.push_back(&e);
            continue;
        }
        CellEncodeJob job;
        job.cell = e.second.data;
        job.stroke = k.StrokeID;
        job.x = k.posX;
        job.y = k.posY;
        const auto key = std::make_tuple(layer, k.posX, k.posY);
        auto last = lastJob.find(key);
        if (last != lastJob.end()) {
            job.baseJob = last->second;
        } else if (const RecentVersions::Entry* r = m_recent->Find(layer, k.posX, k.posY)) {
            // Above the newest the thread wrote, or that version again (against its own base,
            // or standing alone as before).
            job.base = r->newest.stroke < k.StrokeID ? LinkOf(r->newest) : LinkOf(r->base);
        } else {
            FetchPreviousVersion(layer, k.posX, k.posY, k.StrokeID, job);
        }
        lastJob[key] = int(jobs.size());
        jobs.push_back(std::move(job));
        chained.push_back(&e);
    }
}

bool CDatabase::FetchPreviousVersion(int layerID, int x, int y, int below, CellEncodeJob& job) {
    int stroke = 0;
    kestrum_store::CellBlobArena arena;
    std::vector<kestrum_store::CellBlobRef> chain;
    // A previous version that cannot be read is no base: the row stands alone.
    job.baseChain.clear();
    if (below == INT_MIN || !FetchChain(layerID, x, y, below - 1, false, stroke, arena, chain)) return false;
    for (const kestrum_store::CellBlobRef& blob : chain) job.baseChain.emplace_back(blob.data, blob.data + blob.size);
    job.base.stroke = stroke;
    return true;
}

bool CDatabase::StandAloneLocked(int stroke, int x, int y, const unsigned char* cell,
                                 kestrum_store::CellEncoder& encoder) {
    std::vector<unsigned char> blob;
    encoder.Encode(kestrum_store::CellKey{stroke, x, y}, cell, blob);
    Statement st(m_db, "UPDATE StrokesDataInfo SET getData = ? WHERE StrokeID = ? AND posX = ? AND posY = ?");
    if (!st.ok()) return false;
    sqlite3_bind_blob(st.get(), 1, blob.data(), int(blob.size()), SQLITE_STATIC);
    st.bindInt(2, stroke);
    st.bindInt(3, x);
    st.bindInt(4, y);
    return StepInTransaction(st.get()) == SQLITE_DONE;
}

bool CDatabase::WriteRewriteLocked(const STROKE_POS& key, const CELL_INFO& info) {
    assert(std::this_thread::get_id() == m_saveThreadId);
    const int stroke = key.StrokeID, x = key.posX, y = key.posY;
    auto fetch = [this, x, y](int s, std::vector<unsigned char>& b) { return FetchCellBlob(s, x, y, b); };
    // The version this row replaces, if any: the versions stored against it are made to stand
    // alone first, with the content they have now. (One that cannot be read leaves them
    // unreadable, as they were.)
    std::vector<unsigned char> old;
    std::unique_ptr<unsigned char[]> oldCell;
    if (FetchCellBlob(stroke, x, y, old)) {
        oldCell.reset(new unsigned char[CELL_BYTES]);
        if (!kestrum_store::DecodeCellChain(kestrum_store::CellKey{stroke, x, y}, old.data(), old.size(), fetch,
                                            oldCell.get()))
            oldCell.reset();
    }
    if (oldCell != nullptr) {
        std::vector<std::pair<int, std::vector<unsigned char>>> dependants;
        {
            Statement st(m_db,
                         "SELECT StrokeID, getData FROM StrokesDataInfo WHERE posX = ? AND posY = ? AND StrokeID > ?");
            if (!st.ok()) return false;
            st.bindInts({x, y, stroke});
            while (st.step() == SQLITE_ROW) {
                const void* blob = sqlite3_column_blob(st.get(), 1);
                const int bytes = sqlite3_column_bytes(st.get(), 1);
                kestrum_store::CellBlobHeader h;
                if (bytes <= 0 || !kestrum_store::ReadCellBlobHeader(blob, size_t(bytes), h)) continue;
                if (h.method != kestrum_store::CELL_BLOB_DELTA || h.baseStroke != stroke) continue;
                const unsigned char* b = static_cast<const unsigned char*>(blob);
                dependants.emplace_back(sqlite3_column_int(st.get(), 0), std::vector<unsigned char>(b, b + bytes));
            }
        }
        std::vector<unsigned char> cell(CELL_BYTES);
        for (const auto& d : dependants) {
            if (!kestrum_store::DecodeCell(d.second.data(), d.second.size(), kestrum_store::CellKey{d.first, x, y},
                                           oldCell.get(), cell.data()))
                continue;
            if (!StandAloneLocked(d.first, x, y, cell.data(), *m_soloEncoder)) ReportWriteError("a cell");
        }
    }
    std::vector<unsigned char> blob;
    m_soloEncoder->Encode(kestrum_store::CellKey{stroke, x, y}, info.data, blob);
    sqlite3_stmt* st = m_insertCell;
    bool ok = st != nullptr;
    if (ok) {
        sqlite3_bind_int(st, 1, stroke);
        sqlite3_bind_int(st, 2, x);
        sqlite3_bind_int(st, 3, y);
        sqlite3_bind_int(st, 4, info.layerID);
        sqlite3_bind_blob(st, 5, blob.data(), int(blob.size()), SQLITE_STATIC);
        ok = StepWrite(st, "a cell");
        sqlite3_clear_bindings(st);
    } else {
        ReportWriteError("a cell");
    }
    m_recent->ForgetPosition(x, y);
    if (stroke > m_fileMaxStroke) m_fileMaxStroke = stroke;
    return ok;
}
