// The layer cell cache and the tile callback of the brush engine.
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/common/Check.h"
#include "kestrum/common/LockRules.h"

#include "kestrum/store/CellGeometry.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/kestrum.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using kestrum_store::AcquireSharedCell;
using kestrum_store::ReleaseSharedCell;

namespace {

// A cell buffer released to the shared pool when it goes out of scope unless released.
struct PooledCell {
    // Each instance takes one buffer from the shared pool, and its destructor gives it back, so an
    // early return after a failed read loses nothing.
    unsigned char* cell = AcquireSharedCell();
    ~PooledCell() {
        if (cell != nullptr) ReleaseSharedCell(cell);
    }
    unsigned char* get() const { return cell; }
    // Hands the buffer over to the caller. Clearing cell keeps the destructor from returning to
    // the pool a buffer that a map now owns.
    unsigned char* release() {
        unsigned char* c = cell;
        cell = nullptr;
        return c;
    }
};

// Division rounding down, where plain integer division would round towards zero and put pixels -63
// to -1 in cell 0. Here -1 and -64 give -1, and -65 gives -(128 / 64) = -2. The widening to long
// long keeps the negation of the smallest int from overflowing.
int FloorDiv64(int v) { return v >= 0 ? v / 64 : -((-(long long)v + 63) / 64); }

}  // namespace

// The order comes from the cache named in the left key, so both keys of a comparison must belong
// to the same cache.
bool stroke_posxy_class_cmp::operator()(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const {
    return a.cache->Compare(a, b);
}

bool CCellBufferCache::Compare(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const {
    // Distance is counted in cells as columns plus rows. With the centre at (0,0), cell (3,0) is
    // at 3 and cell (1,1) at 2, so (3,0) sorts first. Widening before subtracting avoids int
    // overflow.
    long long da = std::llabs((long long)a.posX - m_centreX) + std::llabs((long long)a.posY - m_centreY);
    long long db = std::llabs((long long)b.posX - m_centreX) + std::llabs((long long)b.posY - m_centreY);
    if (da != db) return da > db;
    // Ties are settled by position, so two keys are equivalent just when they name the same cell.
    // Without this, cells equally far from the centre would collide in the maps.
    if (a.posY != b.posY) return a.posY > b.posY;
    return a.posX > b.posX;
}

CCellBufferCache::CCellBufferCache(CDatabase* database, int layerID, int stroke, int /*reserved*/, int centreX,
                                   int centreY)
    : m_layerID(layerID), m_stroke(stroke), m_centreX(centreX), m_centreY(centreY), m_pDatabase(database) {
    if (m_pDatabase != nullptr) m_pDatabase->GetMaxStrokesInfo(stroke, m_history, layerID);
}

// Pointers lent by AllocCellBuffer or GetBackUpCell end with the cache, since their buffers go
// back to the pool here.
CCellBufferCache::~CCellBufferCache() {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    FreeBuffersLocked();
    for (auto& e : m_backups) ReleaseSharedCell(e.second);
    m_backups.clear();
}

// The caller holds the mutex. The history map is left alone, so the cells can be loaded again.
void CCellBufferCache::FreeBuffersLocked() {
    for (auto& e : m_buffers) ReleaseSharedCell(e.second);
    m_buffers.clear();
}

// Lends the buffer of a cell, loading it on first use. The cache keeps ownership: the pointer
// holds until the cell is dropped by SetCache, RemoveCache or ResetCacheCenter, or the cache is
// destroyed.
int CCellBufferCache::AllocCellBuffer(int posX, int posY, unsigned char** out, int readOnly) {
    unsigned char* buffer = nullptr;
    {
        // The lock covers just this inner block, because Backup takes the same non-recursive mutex
        // afterwards and would deadlock inside it.
        RuleLockGuard lk(m_mutex, LockKind::CellCache);
        const int stroke = m_stroke.load();
        auto it = m_buffers.find(Key(posX, posY));
        if (it == m_buffers.end()) {
            buffer = AcquireSharedCell();
            // The history map names the newest version at the history point; fetching it by
            // its exact key is much cheaper than asking for the newest one. A cell it does not
            // name has no version there: it is blank, and nothing is asked of the store, whose
            // connection may be busy with a commit waiting for the disk (the brush borrows cells
            // as it paints, and painting never waits for the disk).
            auto known = m_history.find({posX, posY});
            bool loaded = m_pDatabase != nullptr && known != m_history.end() && known->second <= stroke &&
                          m_pDatabase->GetLayerCellDirect(buffer, posX, posY, known->second, m_layerID) == 0;
            // (the store holds no version the map does not name: checked where checks cost nothing)
            KS_DEBUG_CHECK(known != m_history.end() || m_pDatabase == nullptr ||
                           m_pDatabase->GetCellInfo(buffer, posX, posY, stroke, m_layerID, nullptr) != 0);
            // Second try for a cell the map names: the exact key can fail, or be newer than the
            // history point, while an older version can still be found.
            if (!loaded && known != m_history.end() && m_pDatabase != nullptr &&
                m_pDatabase->GetCellInfo(buffer, posX, posY, stroke, m_layerID, nullptr) == 0)
                loaded = true;
            // Zero bytes are a transparent cell. Clearing the whole buffer also wipes whatever a
            // failed read left in it.
            if (!loaded) std::memset(buffer, 0, CELL_BYTES);
            m_buffers.emplace(Key(posX, posY), buffer);
            if (readOnly == 0) {
                // The painted buffer becomes the cell's newest version at once, so GetCellBuffer
                // finds it there instead of reporting a fresh cell as missing.
                m_history[{posX, posY}] = stroke;
                m_dirty[{posX, posY}] = stroke;
            }
        } else {
            buffer = it->second;
            if (readOnly == 0) m_history[{posX, posY}] = stroke;
        }
    }
    // The content before the caller writes; a cell keeps its first backup of the stroke.
    if (readOnly == 0 && m_bBackup.load()) Backup(posX, posY, buffer);
    if (out != nullptr) *out = buffer;
    return 0;
}

// Copies one version out. A stroke of -1 means the newest, and a cell the history map does not
// name gives -1. With a null out the call still checks that the version exists and may cache it.
int CCellBufferCache::GetCellBuffer(int posX, int posY, int stroke, unsigned char* out) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    int newest = GetCellMaxStroke(posX, posY);
    if (newest == -1) return -1;
    if (stroke == -1) stroke = newest;
    // Buffers stand for the newest version, so a request for an older one goes past them to the
    // store and its result is not kept.
    if (stroke == newest) {
        auto it = m_buffers.find(Key(posX, posY));
        if (it != m_buffers.end()) {
            if (out != nullptr) std::memcpy(out, it->second, CELL_BYTES);
            return 0;
        }
    }
    PooledCell loaded;
    if (m_pDatabase == nullptr || m_pDatabase->GetLayerCellDirect(loaded.get(), posX, posY, stroke, m_layerID) != 0)
        return -1;
    if (out != nullptr) std::memcpy(out, loaded.get(), CELL_BYTES);
    // Cells read at the newest point are kept for the next refresh and stroke; while a
    // stroke paints, what is read for display is not.
    if (!m_bPainting.load() && stroke == newest) m_buffers.emplace(Key(posX, posY), loaded.release());
    return 0;
}

template <class Want>
int CCellBufferCache::LoadCellsLocked(Want&& want, const std::function<bool()>& cancelled) {
    // In slices, so that a cancel is heard between them.
    const size_t kSliceCells = 256;
    int loaded = 0;
    if (m_pDatabase == nullptr || m_bPainting.load()) return 0;
    std::vector<STROKE_POS> keys;
    std::vector<unsigned char*> outs;
    std::vector<char> found;
    // Reads one slice and settles the ownership of each buffer in it: a found cell goes into the
    // map, the rest return to the pool. Both lists end up empty for the next slice.
    auto load = [&] {
        m_pDatabase->GetLayerCellsDirect(m_layerID, keys, outs, found);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (found[i] != 0) {
                m_buffers.emplace(Key(keys[i].posX, keys[i].posY), outs[i]);
                ++loaded;
            } else {
                ReleaseSharedCell(outs[i]);
            }
        }
        keys.clear();
        outs.clear();
    };
    // Walking the history map while loading is sound because load() changes m_buffers and not this
    // map.
    for (const auto& e : m_history) {
        const int cx = e.first.posX, cy = e.first.posY;
        if (!want(e.first)) continue;
        // A cell that has a buffer must be skipped: emplace would refuse the second one, which
        // would then belong to nobody.
        if (m_buffers.count(Key(cx, cy)) != 0) continue;
        keys.push_back(STROKE_POS{e.second, cx, cy});
        outs.push_back(AcquireSharedCell());
        // For 600 wanted cells the store is asked for 256, 256 and then the remaining 88 after the
        // loop. Cancellation is polled after each full slice.
        if (keys.size() < kSliceCells) continue;
        load();
        // The slice just read stays cached and counted, and no buffer is left pending because
        // load() emptied the lists.
        if (cancelled && cancelled()) return loaded;
    }
    if (!keys.empty()) load();
    return loaded;
}

int CCellBufferCache::LoadCells(ZP_RECT cells, const std::function<bool()>& cancelled) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    // The far edges are computed in long long so that a huge rectangle cannot overflow. With x = 2
    // and width = 3, columns 2 to 5 are accepted.
    const long long x1 = static_cast<long long>(cells.x) + cells.width;
    const long long y1 = static_cast<long long>(cells.y) + cells.height;
    return LoadCellsLocked(
        [&](const STROKE_POSXY& c) { return c.posX >= cells.x && c.posX <= x1 && c.posY >= cells.y && c.posY <= y1; },
        cancelled);
}

int CCellBufferCache::LoadCells(const std::vector<STROKE_POSXY>& cells, const std::function<bool()>& cancelled) {
    if (cells.empty()) return 0;
    // The list becomes a map for quick lookup, which also merges duplicates; the value 0 is
    // unused. It is built before locking to keep the mutex held for less time.
    STROKE_POSXY_MAP listed;
    for (const STROKE_POSXY& c : cells) listed[c] = 0;
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    return LoadCellsLocked([&](const STROKE_POSXY& c) { return listed.count(c) != 0; }, cancelled);
}

// Does not lock, because GetCellBuffer calls it with the mutex already held. The result is -1 for
// a cell without a version.
int CCellBufferCache::GetCellMaxStroke(int posX, int posY) {
    auto it = m_history.find({posX, posY});
    return it == m_history.end() ? -1 : it->second;
}

int CCellBufferCache::GetPixelValue(int x, int y, int stroke, unsigned int& out) {
    const int posX = FloorDiv64(x), posY = FloorDiv64(y);
    // Pixel (-1, 70) lies in cell (-1, 1), at column 63 and row 6, so its index is 6 * 64 + 63 =
    // 447 and its bytes start at 1788.
    const int index = (y - 64 * posY) * 64 + (x - 64 * posX);
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    auto it = m_buffers.find(Key(posX, posY));
    const unsigned char* cell = nullptr;
    if (it != m_buffers.end()) {
        cell = it->second;
    } else {
        PooledCell loaded;
        if (m_pDatabase == nullptr || m_pDatabase->GetLayerCellDirect(loaded.get(), posX, posY, stroke, m_layerID) != 0)
            return -1;
        cell = loaded.get();
        // The map takes over the buffer, so cell stays valid after loaded goes out of scope.
        m_buffers.emplace(Key(posX, posY), loaded.release());
    }
    const unsigned char* p = cell + index * 4;
    // The first byte lands in the lowest bits: bytes 10 20 30 40 in hexadecimal give 0x40302010,
    // whatever the machine's byte order.
    out = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8 | static_cast<unsigned>(p[2]) << 16 |
          static_cast<unsigned>(p[3]) << 24;
    return 0;
}

// The cache takes ownership, so the buffer must come from the shared pool, to which it is later
// released.
int CCellBufferCache::AddCellBufferToCache(int posX, int posY, unsigned char* buffer) {
    if (!m_buffers.emplace(Key(posX, posY), buffer).second) {
        // A second buffer for one cell would leave the brush engine painting into a lost one.
        std::fprintf(stderr, "%s: cell %d,%d already has a buffer\n", __FILE__, posX, posY);
        std::abort();
    }
    return 0;
}

int CCellBufferCache::GetMaxStrokesInfo(STROKE_POSXY_MAP& out) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    out = m_history;
    return 0;
}

bool CCellBufferCache::HasStoredCellInside(const CellRange& range) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    for (const auto& e : m_history)
        if (range.Contains(e.first.posX, e.first.posY)) return true;
    return false;
}

int CCellBufferCache::SetCacheForPainting(int stroke) {
    // Taking the mutex also waits for another thread's operation on the cache to finish.
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    // From here until SetCache, LoadCells does nothing and GetCellBuffer stops keeping what it
    // reads.
    m_stroke = stroke;
    m_bPainting = true;
    return 0;
}

int CCellBufferCache::SetCache(int stroke, std::vector<STROKE_POSXY>* changed) {
    // Painting ends even when the stroke is unchanged and the function returns just below.
    m_bPainting = false;
    if (changed != nullptr) changed->clear();
    const int current = m_stroke.load();
    if (stroke == current) return 0;
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    STROKE_POSXY_MAP next;
    // Near moves derive the new map from the current one. From stroke 100 that covers 96 to 99
    // backwards and 101 to 108 forwards; longer moves, or a failed derivation, ask the store for
    // the whole map.
    bool shortBack = stroke < current && stroke + 4 >= current;
    bool shortForward = stroke > current && current + 8 >= stroke;
    bool derived = false;
    if ((shortBack || shortForward) && m_pDatabase != nullptr)
        derived = m_pDatabase->GetStrokesInfoFrom(current, &m_history, stroke, &next, m_layerID) == 0;
    if (!derived && m_pDatabase != nullptr) m_pDatabase->GetMaxStrokesInfo(stroke, next, m_layerID);
    m_stroke = stroke;
    for (const auto& e : m_history) {
        auto n = next.find(e.first);
        // A buffer survives when its cell keeps the same version. Going from 100 to 99, a cell
        // last written at 98 stays cached, while one written at 100 is listed as changed and its
        // buffer released.
        if (n != next.end() && n->second == e.second) continue;
        if (changed != nullptr) changed->push_back(e.first);
        auto b = m_buffers.find(Key(e.first.posX, e.first.posY));
        if (b != m_buffers.end()) {
            ReleaseSharedCell(b->second);
            m_buffers.erase(b);
        }
    }
    if (changed != nullptr)
        for (const auto& e : next)
            if (m_history.count(e.first) == 0) changed->push_back(e.first);
    // Replaced last, since both loops above compare against the old map.
    m_history = std::move(next);
    return 0;
}

int CCellBufferCache::SetCacheCenter(int centreX, int centreY) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    if (centreX == m_centreX && centreY == m_centreY) return 0;
    // The maps are ordered by distance from the centre: move their entries out, change the
    // centre, and insert them again in the new order.
    std::vector<std::pair<STROKE_POSXY_CLASS, unsigned char*>> buffers(m_buffers.begin(), m_buffers.end());
    std::vector<std::pair<STROKE_POSXY_CLASS, unsigned char*>> backups(m_backups.begin(), m_backups.end());
    m_buffers.clear();
    m_backups.clear();
    m_centreX = centreX;
    m_centreY = centreY;
    m_buffers.insert(buffers.begin(), buffers.end());
    m_backups.insert(backups.begin(), backups.end());
    return 0;
}

int CCellBufferCache::CachedCellCount() {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    return int(m_buffers.size());
}

// Drops the buffers but keeps the backups and the dirty map. Without reload, stroke is ignored and
// the history map stays as it was.
int CCellBufferCache::RemoveCache(bool reload, int stroke) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    FreeBuffersLocked();
    if (reload) {
        m_stroke = stroke;
        if (m_pDatabase != nullptr) m_pDatabase->GetMaxStrokesInfo(stroke, m_history, m_layerID);
    }
    return 0;
}

int CCellBufferCache::ResetCacheCenter(int centreX, int centreY, int stroke) {
    // Called before the guard below because RemoveCache locks the same mutex itself.
    RemoveCache(false, stroke);
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    m_stroke = stroke;
    m_centreX = centreX;
    m_centreY = centreY;  // the maps are empty of buffers; backups are re-sorted below
    std::vector<std::pair<STROKE_POSXY_CLASS, unsigned char*>> backups(m_backups.begin(), m_backups.end());
    m_backups.clear();
    m_backups.insert(backups.begin(), backups.end());
    return 0;
}

// While the flag is set, AllocCellBuffer backs up each cell it lends for writing.
int CCellBufferCache::BeginBackupCell() {
    m_bBackup = true;
    return 0;
}

// Stops new backups; those already taken remain readable until ClearBackCells.
int CCellBufferCache::EndBackupCell() {
    m_bBackup = false;
    return 0;
}

int CCellBufferCache::Backup(int posX, int posY, const unsigned char* content) {
    if (content == nullptr) return -1;
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    // The first copy wins, so borrowing a cell again in the same stroke cannot overwrite its
    // original content with half-painted pixels. AllocCellBuffer ignores the -1 this gives.
    if (m_backups.count(Key(posX, posY)) != 0) return -1;
    unsigned char* copy = AcquireSharedCell();
    std::memcpy(copy, content, CELL_BYTES);
    m_backups.emplace(Key(posX, posY), copy);
    return 0;
}

// The returned buffer still belongs to the cache and is valid until ClearBackCells. Null means the
// cell has no backup.
const unsigned char* CCellBufferCache::GetBackUpCell(int posX, int posY) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    auto it = m_backups.find(Key(posX, posY));
    return it == m_backups.end() ? nullptr : it->second;
}

int CCellBufferCache::ClearBackCells() {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    for (auto& e : m_backups) ReleaseSharedCell(e.second);
    m_backups.clear();
    return 0;
}

// Gives a copy, each cell with the stroke it was marked at. The marks outlive SetCache and
// RemoveCache and go away with ClearDirty.
int CCellBufferCache::GetDirtyCells(STROKE_POSXY_MAP& out) {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    out = m_dirty;
    return 0;
}

int CCellBufferCache::ClearDirty() {
    RuleLockGuard lk(m_mutex, LockKind::CellCache);
    m_dirty.clear();
    return 0;
}

// The history point is read once, when the cursor is opened; later calls pass just the handle.
// Without a database the cursor is null and the two calls below return 0.
CELLS_CURSOR CCellBufferCache::BeginGetCellsInfo(ZP_RECT rect) {
    if (m_pDatabase == nullptr) return nullptr;
    return m_pDatabase->BeginGetCellsInfo(m_stroke.load(), rect);
}

int CCellBufferCache::GetNextCellsInfo(CELLS_CURSOR handle, std::vector<CELL_ITEM>& items, int count,
                                       std::mutex* itemsMutex, std::mutex* cancelMutex) {
    if (m_pDatabase == nullptr) return 0;
    // Both mutexes are handed on to the database, and the cache's own mutex is not held during the
    // call.
    return m_pDatabase->GetNextCellsInfo(handle, items, count, itemsMutex, cancelMutex);
}

int CCellBufferCache::EndGetCellsInfo(CELLS_CURSOR handle) {
    if (m_pDatabase == nullptr) return 0;
    return m_pDatabase->EndGetCellsInfo(handle);
}

// The void pointer must have been made from a CCellBufferCache pointer, as the cast checks
// nothing. The return code can be ignored because AllocCellBuffer returns 0 on every path and
// fills in buffer.
unsigned char* ZPD_GetTileMemory(void* cache, int posX, int posY, int readOnly) {
    unsigned char* buffer = nullptr;
    static_cast<CCellBufferCache*>(cache)->AllocCellBuffer(posX, posY, &buffer, readOnly);
    return buffer;
}
