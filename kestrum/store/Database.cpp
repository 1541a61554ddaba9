// The document file: opening, schema, upgrade of older files and the save thread.
#include "kestrum/store/Database.h"

#include "kestrum/common/Check.h"

#include "kestrum/store/CellBlob.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/DatabaseUnwritten.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/files/DatabaseLocks.h"
#include "kestrum/files/HeldDrawing.h"
#include "kestrum/opening/Indexes.h"
#include "kestrum/files/StoreFiles.h"
#include "kestrum/files/StoreVfs.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"
#include "kestrum/common/SizeLimit.h"
#include "kestrum/store/RecentVersions.h"
#include "kestrum/kestrum.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fstream>

using kestrum_common::Statement;

namespace {

using kestrum_store::kInsertCell;
using kestrum_store::kInsertEvent;

// A failed open is retried this many times, this far apart, before the store gives up (the file
// is checked once, before the first).
const int kOpenAttempts = 3;
const auto kOpenRetryPause = std::chrono::milliseconds(20);
CDatabase::CheckedHook s_checkedHook = nullptr;  // SetCheckedHook
// How long the open waits for a lock another program holds on the drawing: a frame's worth (the
// open is then refused, "the drawing is in use"). Once open, the store holds the drawing locked
// for itself alone (OpenChecked), and no statement of its own meets another's lock.
const int kOpenBusyWaitMs = 16;
// Rows the save thread takes in one pass and writes in one transaction, as far as whole units
// allow (a unit larger than this is taken whole).
const size_t kBatchCells = 2048;
const size_t kBatchEvents = 2048;
// A direct writer waits for no more rows of a batch than this.
const int kRowsBetweenDirectWriters = 64;
// Threads (the save thread's own included) that compress one large batch of cells.
const unsigned kEncodeThreads = 4;
// Cells whose newest written version the save thread keeps in memory, with its base: the cells
// of a view of 2048 x 2048 pixels, up to 32 MB.
const size_t kRecentCells = 1024;
const auto kIdlePause = std::chrono::milliseconds(10);
// The longest sleep of an idle save thread; new work and the end of the thread wake it at once.
const auto kIdleWait = std::chrono::seconds(1);

std::once_flag s_configOnce;

void ConfigureSqliteOnce() {
    std::call_once(s_configOnce, [] {
        // Every connection is opened with SQLITE_OPEN_FULLMUTEX as well, so the serialized
        // mode holds even when something else in the process initialised SQLite first (then
        // sqlite3_config reports misuse, and shutting SQLite down under live connections of
        // others would be worse).
        sqlite3_config(SQLITE_CONFIG_SERIALIZED);
        sqlite3_initialize();
    });
}

// What OpenChecked returns when the file is refused for good: another attempt would refuse it again.
const int kOpenRefused = -2;

}  // namespace

// ---- memory for queued cells ----------------------------------------------------------------

namespace kestrum_store {

namespace {
const size_t kSlabCells = 128;  // 2 MB, one huge page where offered
const size_t kSlabBytes = kSlabCells * CELL_BYTES;
const size_t kKeepFreeCells = 1024;  // kept ready after a burst (16 MB)
}  // namespace

CellPool::~CellPool() {
    for (auto& s : m_slabs) std::free(s.second.base);
}

unsigned char* CellPool::Acquire() {
    for (auto& s : m_slabs) {
        if (!s.second.free.empty()) {
            unsigned char* cell = s.second.free.back();
            s.second.free.pop_back();
            --m_freeCells;
            return cell;
        }
    }
    void* base = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (base == nullptr) throw std::bad_alloc();
    madvise(base, kSlabBytes, MADV_HUGEPAGE);
    Slab slab;
    slab.base = static_cast<unsigned char*>(base);
    slab.free.reserve(kSlabCells);
    for (size_t i = kSlabCells; i-- > 1;) slab.free.push_back(slab.base + i * CELL_BYTES);
    m_freeCells += kSlabCells - 1;
    m_slabs.emplace(slab.base, std::move(slab));
    return static_cast<unsigned char*>(base);
}

bool CellPool::Release(unsigned char* cell) {
    if (cell == nullptr) return true;
    auto it = m_slabs.upper_bound(cell);
    if (it == m_slabs.begin()) return false;
    --it;  // the slab whose base is the last at or below the cell
    if (cell >= it->first + kSlabBytes) return false;
    Slab& slab = it->second;
    slab.free.push_back(cell);
    ++m_freeCells;
    if (slab.free.size() == kSlabCells && m_freeCells - kSlabCells >= kKeepFreeCells) {
        m_freeCells -= kSlabCells;
        std::free(slab.base);
        m_slabs.erase(it);
    }
    return true;
}

namespace {
std::mutex s_sharedPoolMutex;
CellPool& SharedPool() {
    static CellPool* pool = new CellPool;  // lives as long as the process
    return *pool;
}
}  // namespace

unsigned char* AcquireSharedCell() {
    std::lock_guard<std::mutex> lk(s_sharedPoolMutex);
    return SharedPool().Acquire();
}

void ReleaseSharedCell(unsigned char* cell) {
    bool pooled;
    {
        std::lock_guard<std::mutex> lk(s_sharedPoolMutex);
        pooled = SharedPool().Release(cell);
    }
    if (!pooled) delete[] cell;
}

namespace {
const size_t kArenaBlockBytes = size_t(256) << 10;
const size_t kKeepArenaBlocks = 32;  // 8 MB
std::mutex s_arenaMutex;
std::vector<unsigned char*>& KeptArenaBlocks() {
    static std::vector<unsigned char*>* kept = new std::vector<unsigned char*>;  // lives as long as the process
    return *kept;
}
}  // namespace

CellBlobArena::~CellBlobArena() {
    std::lock_guard<std::mutex> lk(s_arenaMutex);
    std::vector<unsigned char*>& kept = KeptArenaBlocks();
    for (unsigned char* block : m_blocks) {
        if (kept.size() < kKeepArenaBlocks)
            kept.push_back(block);
        else
            delete[] block;
    }
}

CellBlobRef CellBlobArena::Put(const void* data, size_t size) {
    if (size > kestrum_store::CELL_BLOB_MAX_BYTES) size = 0;
    if (m_blocks.empty() || m_used + size > kArenaBlockBytes) {
        unsigned char* block = nullptr;
        {
            std::lock_guard<std::mutex> lk(s_arenaMutex);
            std::vector<unsigned char*>& kept = KeptArenaBlocks();
            if (!kept.empty()) {
                block = kept.back();
                kept.pop_back();
            }
        }
        m_blocks.push_back(block != nullptr ? block : new unsigned char[kArenaBlockBytes]);
        m_used = 0;
    }
    unsigned char* p = m_blocks.back() + m_used;
    if (size > 0) std::memcpy(p, data, size);
    m_used += size;
    return CellBlobRef{p, size};
}

}  // namespace kestrum_store

// ---- construction --------------------------------------------------------------------------

CDatabase::CDatabase(const char* path, int cacheSize)
    : m_unwritten(new kestrum_store::UnwrittenRows),
      m_cellPool(new kestrum_store::CellPool),
      m_encoder(new kestrum_store::CellBatchEncoder(
          std::min(kEncodeThreads, std::max(1u, std::thread::hardware_concurrency())))),
      m_recent(new kestrum_store::RecentVersions(kRecentCells)),
      m_soloEncoder(new kestrum_store::CellEncoder) {
    ConfigureSqliteOnce();
    if (OpenDB(path, cacheSize) == 0) return;
    m_storeError = STORE_ERROR_OPEN;
    // (a reason may quote what the drawing holds: it is said as any text of a file is)
    m_openError = kestrum_common::Sayable(m_openError, kestrum_common::kSaidReasonBytes);
    std::fprintf(stderr, "kestrum: cannot open document \"%s\": %s\n", kestrum_common::SayablePath(path).c_str(),
                 m_openError.c_str());
}

CDatabase::~CDatabase() {
    EndWriting();
    CloseConnection();
    std::lock_guard<std::mutex> lk(m_queueMutex);
    for (auto& e : m_pendingCells) m_cellPool->Release(e.second.data);
    m_pendingCells.clear();
    m_pendingEvents.clear();
}

void CDatabase::EndWriting() {
    if (!m_thread.joinable()) return;
    WaitFinfishSaving();
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_bExitComing = true;
        m_writingEnded = true;
    }
    if (m_exitLocked) {
        m_mutexSignalExit.unlock();
        m_exitLocked = false;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

int CDatabase::UnwrittenEdits() const {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    return m_unwritten->Edits();
}

void CDatabase::CloseConnection() {
    FinalizeCachedStatements();
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

const char* CDatabase::GetFileName() { return m_fileName; }

// A file that opens but cannot be written (read-only file or folder) would lose every stroke
// silently; find out now by starting a write and rolling it back.
bool CDatabase::ProbeWritable() {
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        m_openError = "the document is read-only";
        return false;
    }
    int userVersion = QueryInt("PRAGMA user_version", {}, 0);
    char sql[64];
    std::snprintf(sql, sizeof sql, "PRAGMA user_version = %d", userVersion);
    bool ok = Exec("BEGIN IMMEDIATE") == SQLITE_OK && Exec(sql) == SQLITE_OK;
    if (!ok && (sqlite3_extended_errcode(m_db) & 0xFF) == SQLITE_CANTOPEN) {
        // (the first write makes the journal beside the drawing: its folder may not be written)
        const int error = sqlite3_system_errno(m_db);
        m_openError = std::string("the drawing cannot be written: its journal cannot be made beside it (") +
                      (error != 0 ? std::strerror(error) : sqlite3_errmsg(m_db)) + ")";
    } else if (!ok) {
        m_openError = std::string("the document cannot be written: ") + sqlite3_errmsg(m_db);
    }
    Exec("ROLLBACK");
    return ok;
}

int CDatabase::OpenDB(const char* path, int cacheSize) {
    if (m_db != nullptr) return -1;  // this store has its document already
    m_openError.clear();
    if (path == nullptr || *path == '\0') {
        m_openError = "no path";
        return -1;
    }
    if (std::strlen(path) > sizeof m_fileName - 1) {
        m_openError = "the path is longer than 511 bytes";
        return -1;
    }
    // Nothing is written to a file before it has passed the check, once for this open: one that
    // fails is kept as it was, and a working copy made from what can be read of it takes its place.
    // Nor to a drawing another store (of this process or another) holds open: two stores writing
    // one file would mix their strokes.
    if (HeldElsewhere(path)) return -1;
    kestrum_opening::InPlaceCheck checked;
    if (kestrum_opening::CheckBeforeOpening(path, checked, m_openError) != 0) return -1;
    if (checked.drawing == nullptr) {
        m_openError = "the checked file is not held open";
        return -1;
    }
    // The drawing is this store's from now on, until it goes (the lock settles an open that raced
    // this one past HeldElsewhere).
    const bool toWrite = checked.beyondSizeLimit.empty();
    m_inPlace = checked.drawing->Again(toWrite, m_openError);
    if (m_inPlace == nullptr) return -1;
    // (a drawing the opener may only read is reopened to read alone: it cannot take the lock of one
    // that is written)
    if (toWrite && (::fcntl(m_inPlace->Fd(), F_GETFL) & O_ACCMODE) == O_RDONLY) {
        m_openError = "the drawing cannot be written: the opener may only read it";
        m_inPlace.reset();
        return -1;
    }
    if (const int error = kestrum_files::LockDrawingInPlace(m_inPlace->Fd(), toWrite)) {
        m_openError = error == EAGAIN || error == EACCES
                          ? kestrum_files::kDrawingOpenElsewhere
                          : std::string("the drawing cannot be locked: ") + std::strerror(error);
        m_inPlace.reset();
        return -1;
    }
    // A file left as it was, whose mended copy could not take its place, is written in that copy.
    const std::string opened = checked.unstored.privateCopy.empty() ? path : checked.unstored.privateCopy;
    if (s_checkedHook != nullptr) s_checkedHook(path);
    if (opened.size() > sizeof m_fileName - 1) {
        m_openError =
            "the path of the working copy " + kestrum_common::SayablePath(opened) + " is longer than 511 bytes";
        return -1;
    }
    // Another program's lock met by an attempt is the reason said, whatever a later attempt meets.
    bool inUse = false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kOpenRetryPause);
        const int rc = OpenChecked(opened.c_str(), cacheSize, checked);
        if (rc == 0) {
            m_held = std::move(checked.drawing);
            m_openError.clear();
            return 0;
        }
        inUse = inUse || m_openError == kestrum_opening::kDrawingInUse;
        if (rc == kOpenRefused) break;
    }
    if (inUse) m_openError = kestrum_opening::kDrawingInUse;
    m_inPlace.reset();
    return -1;
}

bool CDatabase::HeldElsewhere(const char* path) {
    // (a look by name only: whatever stands there, nothing is read of it, and a FIFO is not waited
    // on; the lock itself is taken on the file the check holds)
    const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && kestrum_files::DrawingHeldElsewhere(fd, true);
    ::close(fd);
    if (held) m_openError = kestrum_files::kDrawingOpenElsewhere;
    return held;
}

void CDatabase::SetCheckedHook(CheckedHook hook) { s_checkedHook = hook; }

int CDatabase::OpenChecked(const char* path, int cacheSize, const kestrum_opening::InPlaceCheck& checked) {
    // Through the store's file layer, which writes the drawing with its journal in a private folder
    // and never plays anything beside it (StoreVfs.h): the very file the check held open, read and
    // written through its descriptor, and only while it is as the check left it (what it holds now
    // is what was checked). A file larger than the process may write is opened to read alone, as it
    // stands (SizeLimit.h).
    const bool asItStands = !checked.beyondSizeLimit.empty();
    const int mode = asItStands ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(checked.drawing->StoreName().c_str(), &m_db,
                             mode | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, kestrum_files::StoreVfs());
    if (rc != SQLITE_OK) {
        m_openError = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        CloseConnection();
        return -1;
    }
    // The drawing is the store's alone from here until it closes: no other program reads it, locks
    // it, or commits to it (SQLite's exclusive locking, kept from the first lock to the close; a
    // store that writes takes the exclusive lock at once, one that only reads the shared lock,
    // which lets other programs read but none write). A program that holds the drawing locked
    // refuses the open, and the drawing is opened only as the check left it.
    // (the transaction that takes the exclusive lock writes nothing before its commit, the first
    // page of a new drawing included: the file is judged as it was checked)
    sqlite3_busy_timeout(m_db, kOpenBusyWaitMs);
    if (Exec("PRAGMA locking_mode = EXCLUSIVE") != SQLITE_OK ||
        Exec(asItStands ? "PRAGMA schema_version" : "BEGIN EXCLUSIVE") != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        m_openError = (code & 0xFF) == SQLITE_BUSY
                          ? std::string(kestrum_opening::kDrawingInUse)
                          : std::string("the drawing cannot be locked: ") + sqlite3_errmsg(m_db);
        CloseConnection();
        return -1;
    }
    if (!checked.drawing->Unchanged(m_openError) || (!asItStands && Exec("COMMIT") != SQLITE_OK)) {
        if (m_openError.empty()) m_openError = std::string("the drawing cannot be locked: ") + sqlite3_errmsg(m_db);
        CloseConnection();
        return -1;
    }
    // Documents come from outside: nothing the file holds runs on this connection, which does only
    // what the store's own statements do (Connection.h, StoreAccess.h).
    kestrum_opening::HardenConnection(m_db, kestrum_opening::ConnectionRole::Store);

    // What the check found: in the file (a working copy made from a damaged one says it at every
    // open), and what it found beside the file.
    m_checkFindings = checked.unstored;
    kestrum_opening::ReadStoredFindings(m_db, m_checkFindings);
    m_openingDamage = 0;
    if (m_checkFindings.fileDamaged) m_openingDamage |= ZPD_DAMAGE_FILE;
    if (m_checkFindings.RowsLost()) m_openingDamage |= ZPD_DAMAGE_ROWS_LOST;
    if (!m_checkFindings.leftOut.empty()) m_openingDamage |= ZPD_DAMAGE_FOREIGN_OBJECTS;
    if (!m_checkFindings.journalsUnplayed.empty()) m_openingDamage |= ZPD_DAMAGE_JOURNAL;
    if (!m_checkFindings.privateCopy.empty()) m_openingDamage |= ZPD_DAMAGE_PRIVATE_COPY;
    if (checked.storeIndexesUnsound) {
        std::fprintf(stderr, "kestrum: \"%s\": its indexes did not give the rows they name; they are made again\n",
                     kestrum_common::SayablePath(path).c_str());
        if (Exec("BEGIN IMMEDIATE") != SQLITE_OK || kestrum_opening::MakeStoreIndexesAgain(m_db) != SQLITE_OK ||
            Exec("COMMIT") != SQLITE_OK) {
            m_openError = std::string("the drawing's indexes cannot be made again: ") + sqlite3_errmsg(m_db);
            Exec("ROLLBACK");
            CloseConnection();
            return -1;
        }
    }

    std::memcpy(m_fileName, path, std::strlen(path) + 1);
    if (SetupSchema(cacheSize, !asItStands) != 0) {
        bool refused = false;
        if (asItStands) {
            // A step of the opening would have written the file (an upgrade, rows set aside, a
            // table made again): it is shown as it stands or not at all.
            const std::string step = m_openError.empty() ? sqlite3_errmsg(m_db) : m_openError;
            m_openError = "the drawing cannot be opened as it stands: it would have to be changed to be opened (" +
                          step + "), and " + checked.beyondSizeLimit;
            refused = true;
        }
        CloseConnection();
        m_fileName[0] = '\0';
        return refused ? kOpenRefused : -1;
    }
    if (asItStands) {
        std::fprintf(stderr, "kestrum: \"%s\" is opened as it stands, to be read only: %s\n",
                     kestrum_common::SayablePath(path).c_str(), checked.beyondSizeLimit.c_str());
        NoteWriteFailure();
    } else {
        // A file grown beyond the limit since it was checked cannot take a commit either: it opens
        // as one that can no longer be written, and so stays readable.
        const int pages = QueryInt("PRAGMA page_count", {}, 0);
        const int pageBytes = QueryInt("PRAGMA page_size", {}, 0);
        const long long bytes = pages > 0 && pageBytes > 0 ? static_cast<long long>(pages) * pageBytes : 0;
        const std::string beyond = kestrum_common::FileSizeLimit::Now().Beyond(bytes);
        if (!beyond.empty()) {
            std::fprintf(stderr, "kestrum: \"%s\" can no longer be written: %s\n",
                         kestrum_common::SayablePath(path).c_str(), beyond.c_str());
            NoteWriteFailure();
        }
    }

    m_mutexSignalExit.lock();
    m_exitLocked = true;
    m_thread = std::thread(&CDatabase::SaveThread, this);
    return 0;
}

int CDatabase::SetupSchema(int cacheSize, bool toWrite) {
    // A commit is on the disk when it returns (the journal synced before the drawing is written,
    // the drawing before the journal is given up, the journal's folder with its first sync), so
    // that what the store confirms outlives a power cut; the save thread waits for the disk, and
    // the painter does not.
    Exec("PRAGMA synchronous = FULL");
    char sql[64];
    std::snprintf(sql, sizeof sql, "PRAGMA cache_size = %d", cacheSize);
    Exec(sql);

    // The schema and any upgrade of an older file are made whole or not at all.
    if (Exec("SAVEPOINT open_document") != SQLITE_OK) {
        m_openError = sqlite3_errmsg(m_db);
        return -1;
    }
    int rc = SetupSchemaSteps();
    if (rc != 0) {
        Exec("ROLLBACK TO open_document");
        Exec("RELEASE open_document");
        return -1;
    }
    if (Exec("RELEASE open_document") != SQLITE_OK) {
        m_openError = sqlite3_errmsg(m_db);
        Exec("ROLLBACK");
        return -1;
    }
    if (toWrite) return ProbeWritable() ? 0 : -1;
    // Read alone, the drawing is shown as it stands or not at all: its layers whose rows are gone,
    // which the canvas gives rows again, could not be shown.
    std::vector<int> rowless;
    if (LayersWithoutRows(rowless) != 0 || !rowless.empty()) {
        m_openError = rowless.empty() ? std::string("the drawing's cells cannot be read: ") + sqlite3_errmsg(m_db)
                                      : "layer " + std::to_string(rowless[0]) + " has cells but no row";
        return -1;
    }
    return 0;
}

int CDatabase::SetupSchemaSteps() {
    if (RepairStoreTables() != 0) return -1;
    int version = GetVersion();
    if (version < 0) {
        if (m_openError.empty()) m_openError = sqlite3_errmsg(m_db);
        return -1;
    }
    if (Exec(kestrum_files::kLayerTable.create) != SQLITE_OK) {
        KS_TRACE("Error1:%s\n", kestrum_common::Sayable(sqlite3_errmsg(m_db)).c_str());
        m_openError = sqlite3_errmsg(m_db);
        return -1;
    }
    std::vector<const char*> creates = {kestrum_files::kStrokesTable.create};
    for (const kestrum_files::StoreIndex& index : kestrum_files::kStoreIndexes) creates.push_back(index.create);
    creates.push_back(kestrum_files::kEventsTable.create);
    for (const char* create : creates) {
        if (Exec(create) != SQLITE_OK) {
            m_openError = sqlite3_errmsg(m_db);
            return -1;
        }
    }
    if (SetAsideUnsoundRows() != 0) return -1;

    if (version == 1) {
        // Cells of a file from before layers all belong to layer 1; keep only the newest
        // version of each cell and the events that still mean something.
        qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
        UpdateOrCreateLayer(&row);
        int maxStroke = GetMaxStroke(-1);
        if (maxStroke < 0 || DeleteBelowStrokes(maxStroke, -1) != 0 || DeleteBelowEvents(maxStroke + 1) != 0) {
            m_openError = "the older document could not be upgraded";
            return -1;
        }
    }
    return 0;
}

int CDatabase::Exec(const char* sql) {
    if (m_db == nullptr) return SQLITE_MISUSE;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

sqlite3_stmt* CDatabase::Prepare(const char* sql, const char* errorPrefix) {
    sqlite3_stmt* stmt = nullptr;
    if (m_db == nullptr || sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        if (errorPrefix != nullptr && m_db != nullptr)
            KS_TRACE("%s%s\n", errorPrefix, kestrum_common::Sayable(sqlite3_errmsg(m_db)).c_str());
        if (stmt != nullptr) sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

int CDatabase::QueryInt(const char* sql, std::initializer_list<long long> params, int empty) {
    Statement st(m_db, sql);
    if (!st.ok()) return -1;
    st.bindInts(params);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(st.get(), 0) == SQLITE_NULL) return empty;
        return sqlite3_column_int(st.get(), 0);
    }
    return rc == SQLITE_DONE ? empty : -1;
}

// ---- schema version ------------------------------------------------------------------------

bool CDatabase::ColumnExisted(std::string table, std::string column) {
    return kestrum_files::HasColumn(m_db, table, column);
}

int CDatabase::GetVersion() {
    const kestrum_files::ObjectList listed(m_db);
    auto has = [&listed](const char* table) {
        if (!listed.Read()) return -1;
        return listed.Find("table", table) != nullptr ? 1 : 0;
    };
    const int hasStrokes = has(kestrum_files::kStrokesTable.name);
    const int hasLayer = has(kestrum_files::kLayerTable.name);
    const int hasEvents = has(kestrum_files::kEventsTable.name);
    if (hasStrokes < 0 || hasLayer < 0 || hasEvents < 0) return -1;
    if (hasStrokes == 0 && hasLayer == 0 && hasEvents == 0) return 0;
    // A file from before layers: cells without a layer id and no layer table. Cells with their
    // layer id and no layer table are a drawing whose layer table is gone (the opening makes it
    // again from the cells), and a drawing of layers without its table of cells or its log is
    // damaged as well: neither is taken for an older file.
    const bool cellsHaveLayers = hasStrokes == 0 || ColumnExisted(kestrum_files::kStrokesTable.name, "layerID");
    const int version = !cellsHaveLayers && hasLayer == 0 ? 1 : 2;
    if (!cellsHaveLayers) {
        if (Exec("ALTER TABLE StrokesDataInfo ADD COLUMN layerID INTEGER default 1;") != SQLITE_OK) return -1;
        if (version == 2)
            NoteDamagedTable(kestrum_files::kStrokesTable, "had no column layerID; its cells are taken for layer 1's");
    }
    if (version == 2) {
        if (hasStrokes == 0) NoteDamagedTable(kestrum_files::kStrokesTable, "was missing; it is made again, empty");
        if (hasLayer == 0) NoteDamagedTable(kestrum_files::kLayerTable, "was missing; it is made again from the cells");
        if (hasEvents == 0) NoteDamagedTable(kestrum_files::kEventsTable, "was missing; the history starts again here");
    }

    // A table that pragma_table_info describes with no column is absent.
    auto tableExists = [this](const char* table) {
        Statement st(m_db, "SELECT count(*) FROM pragma_table_info(?)");
        if (!st.ok()) return false;
        sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
        return st.step() == SQLITE_ROW && sqlite3_column_int(st.get(), 0) > 0;
    };
    struct Upgrade {
        const char* table;
        const char* column;
        std::vector<const char*> statements;
    };
    const Upgrade upgrades[] = {
        {"EventDataInfo",
         "Para7",
         {"ALTER TABLE EventDataInfo ADD COLUMN Para7 Double default 0.0;",
          "ALTER TABLE EventDataInfo ADD COLUMN Para8 Double default 0.0;"}},
        {"EventDataInfo", "Para9", {"ALTER TABLE EventDataInfo ADD COLUMN Para9 Double default 0.0;"}},
        {"EventDataInfo", "FileNameFrom", {"ALTER TABLE EventDataInfo ADD COLUMN FileNameFrom VARCHAR"}},
        {"Layer", "layerType", {"ALTER TABLE Layer ADD COLUMN layerType INTEGER default 0;"}},
        {"Layer",
         "nWidth",
         {"ALTER TABLE Layer ADD COLUMN nWidth INTEGER default 0;",
          "ALTER TABLE Layer ADD COLUMN nHeight INTEGER default 0;",
          "ALTER TABLE Layer ADD COLUMN nLeft INTEGER default 0;",
          "ALTER TABLE Layer ADD COLUMN nTop INTEGER default 0;"}},
    };
    for (const Upgrade& u : upgrades) {
        if (!tableExists(u.table) || ColumnExisted(u.table, u.column)) continue;
        for (const char* sql : u.statements) {
            if (Exec(sql) != SQLITE_OK) {
                m_openError = std::string("upgrade failed: ") + sqlite3_errmsg(m_db);
                return -1;
            }
        }
    }
    return version;
}

// ---- pending writes ------------------------------------------------------------------------

int CDatabase::SaveCellInfo(unsigned char* data, int posX, int posY, int StrokeID, int layerID) {
    if (data == nullptr || !IsOpen()) return -1;
    STROKE_POS key = {StrokeID, posX, posY};
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (!Writable() || m_writingEnded) {
            KeepUnwrittenCellLocked(key, layerID, data);
            return -1;
        }
        const unsigned long long unit = UnitOfNextRowLocked();
        auto it = m_pendingCells.find(key);
        if (it == m_pendingCells.end()) {
            unsigned char* copy = m_cellPool->Acquire();
            std::memcpy(copy, data, CELL_BYTES);
            m_pendingCells.emplace(key, CELL_INFO{layerID, copy, unit});
            if (unit > m_sealedUnit) ++m_heldCells;
        } else {
            // The version saved last is written, with the unit that saved it.
            std::memcpy(it->second.data, data, CELL_BYTES);
            if (unit > m_sealedUnit && it->second.unit <= m_sealedUnit) ++m_heldCells;
            it->second.unit = unit;
        }
        RowQueuedLocked();
    }
    m_queueChanged.notify_all();
    return 0;
}

int CDatabase::SaveEventInfo(myeventinfo* event) {
    if (event == nullptr || !IsOpen()) return -1;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (!Writable() || m_writingEnded) {
            KeepUnwrittenEventLocked(*event);
            return -1;
        }
        // A begin event starts the stroke's unit (or joins the one open), its end event ends it.
        if (event->EventClass == EVENT_BEGIN_ONE_STROKE) {
            OpenUnitLocked();
            m_strokeOpen = true;
        }
        const unsigned long long unit = UnitOfNextRowLocked();
        if (event->EventClass == EVENT_END_ONE_STROKE) m_strokeOpen = false;
        m_pendingEvents.push_back(PendingEvent{*event, unit});
        if (UnitOpenLocked()) ++m_heldEvents;
        RowQueuedLocked();
    }
    m_queueChanged.notify_all();
    return 0;
}

void CDatabase::KeepUnwrittenCellLocked(const STROKE_POS& key, int layerID, const unsigned char* data) {
    if (m_writingEnded || m_keptUnit == 0 || !UnitOpenLocked() || m_newestUnit != m_keptUnit) return;
    m_unwritten->AddNewestCell(key, layerID, data);
}

void CDatabase::KeepUnwrittenEventLocked(const myeventinfo& event) {
    if (m_writingEnded) return;
    if (!UnitOpenLocked()) {
        // An edit of its own (a layer added, hidden, moved; a brush chosen) that the canvas took
        // before it knew of the failure: what it changed is shown (its rows are kept), and its
        // event with it, so that a copy's history holds what its picture shows.
        m_unwritten->events.push_back(event);
        return;
    }
    if (m_keptUnit == 0 || m_newestUnit != m_keptUnit) return;
    m_unwritten->events.push_back(event);
    // A stroke begun in the unit open at the failure (an edit accepted just before it) is the
    // unit's until its end.
    if (event.EventClass == EVENT_BEGIN_ONE_STROKE) m_strokeOpen = true;
    // The unit's end: what is given afterwards was not shown before the failure was known.
    if (event.EventClass == EVENT_END_ONE_STROKE && m_strokeOpen) {
        m_strokeOpen = false;
        if (!UnitOpenLocked()) m_keptUnit = 0;
    }
}

void CDatabase::SortWrittenRowsLocked(std::list<PendingEvent>& events, unsigned long long committedThrough) {
    const bool failed = !Writable();
    for (auto it = m_writingCells.begin(); it != m_writingCells.end();) {
        if (it->second.unit > committedThrough) {
            if (failed) {
                m_unwritten->AddCell(it->first, it->second.layerID, it->second.data);
            } else if (m_unitInTransaction) {
                // A later version of a key replaces the one kept.
                auto kept = m_uncommittedCells.find(it->first);
                if (kept != m_uncommittedCells.end()) {
                    m_cellPool->Release(kept->second.data);
                    m_uncommittedCells.erase(kept);
                }
                m_uncommittedCells.insert(m_writingCells.extract(it++));
                continue;
            }
        }
        m_cellPool->Release(it->second.data);
        it = m_writingCells.erase(it);
    }
    for (PendingEvent& e : events) {
        if (e.unit <= committedThrough) continue;
        if (failed)
            m_unwritten->events.push_back(e.event);
        else if (m_unitInTransaction)
            m_uncommittedEvents.push_back(e);
    }
    events.clear();
}

void CDatabase::ForgetCommittedLocked(unsigned long long committedThrough) {
    for (auto it = m_uncommittedCells.begin(); it != m_uncommittedCells.end();) {
        if (it->second.unit > committedThrough) {
            ++it;
            continue;
        }
        m_cellPool->Release(it->second.data);
        it = m_uncommittedCells.erase(it);
    }
    m_uncommittedEvents.remove_if([committedThrough](const PendingEvent& e) { return e.unit <= committedThrough; });
}

void CDatabase::AbandonTransactionLocked() {
    if (!m_inSaveTransaction && !m_unitInTransaction) return;
    if (sqlite3_get_autocommit(m_db) == 0) Exec("ROLLBACK");
    m_inSaveTransaction = false;
    m_unitInTransaction = false;
    {
        // The rows earlier batches wrote into it come before those of the batch being written.
        std::lock_guard<std::mutex> queue(m_queueMutex);
        for (auto& e : m_uncommittedCells) {
            m_unwritten->AddCell(e.first, e.second.layerID, e.second.data);
            m_cellPool->Release(e.second.data);
        }
        m_uncommittedCells.clear();
        for (const PendingEvent& e : m_uncommittedEvents) m_unwritten->events.push_back(e.event);
        m_uncommittedEvents.clear();
    }
    RewriteDirectWritesLocked();
}

unsigned long long CDatabase::UnitOfNextRowLocked() {
    if (!UnitOpenLocked()) ++m_newestUnit;
    return m_newestUnit;
}

void CDatabase::OpenUnitLocked() {
    if (UnitOpenLocked()) return;
    m_wholeUnits.insert(++m_newestUnit);
}

void CDatabase::SealLocked() {
    m_sealedUnit = m_newestUnit;
    m_heldCells = 0;
    m_heldEvents = 0;
}

void CDatabase::RowQueuedLocked() {
    if (!UnitOpenLocked()) SealLocked();
}

bool CDatabase::TakeBatchLocked(std::list<PendingEvent>& events, std::set<unsigned long long>& wholeUnits) {
    const bool ended = m_pendingCells.size() > m_heldCells || m_pendingEvents.size() > m_heldEvents;
    if (!ended) {
        // Only rows of the unit still open: they are written as they come, not committed.
        if (!m_wholeUnits.empty()) wholeUnits.insert(*m_wholeUnits.rbegin());
        m_writingCells.swap(m_pendingCells);
        events.splice(events.end(), m_pendingEvents);
        m_heldCells = 0;
        m_heldEvents = 0;
        return false;
    }
    // The units the batch takes, up to the one of the kBatchCells-th cell and of the
    // kBatchEvents-th event in unit order. Events are queued in unit order.
    unsigned long long last = m_sealedUnit;
    std::vector<unsigned long long> units;
    for (const auto& e : m_pendingCells)
        if (e.second.unit <= m_sealedUnit) units.push_back(e.second.unit);
    if (units.size() > kBatchCells) {
        std::nth_element(units.begin(), units.begin() + (kBatchCells - 1), units.end());
        last = units[kBatchCells - 1];
    }
    size_t counted = 0;
    for (const PendingEvent& e : m_pendingEvents) {
        if (e.unit > m_sealedUnit) break;
        if (++counted == kBatchEvents) {
            last = std::min(last, e.unit);
            break;
        }
    }
    // Cells are written in key order, events in the order they were saved. The rows stay
    // findable in m_writingCells until they are in the file.
    for (auto it = m_pendingCells.begin(); it != m_pendingCells.end();) {
        auto next = std::next(it);
        if (it->second.unit <= last) m_writingCells.insert(m_pendingCells.extract(it));
        it = next;
    }
    auto end = m_pendingEvents.begin();
    while (end != m_pendingEvents.end() && end->unit <= last) ++end;
    events.splice(events.end(), m_pendingEvents, m_pendingEvents.begin(), end);
    for (auto it = m_wholeUnits.begin(); it != m_wholeUnits.end() && *it <= last;) {
        wholeUnits.insert(*it);
        it = m_wholeUnits.erase(it);
    }
    return true;
}

bool CDatabase::SavedLocked() const {
    // Rows taken by the thread count until they are in the file, and the end of a unit until its
    // commit is made.
    return m_pendingCells.empty() && m_pendingEvents.empty() && m_writingCells.empty() && m_writingEvents.empty() &&
           !m_commitAtUnitEnd;
}

bool CDatabase::PendingThroughLocked(unsigned long long unit) const {
    if (!m_pendingEvents.empty() && m_pendingEvents.front().unit <= unit) return true;
    return std::any_of(m_pendingCells.begin(), m_pendingCells.end(),
                       [unit](const PendingCells::value_type& c) { return c.second.unit <= unit; });
}

void CDatabase::TransactionUnitStartLocked(int& stroke, int& event) const {
    stroke = INT_MAX;
    event = INT_MAX;
    if (!m_unitInTransaction) return;
    const auto cells = [&](const PendingCells& rows) {
        for (const auto& c : rows)
            if (c.second.unit == m_transactionUnit) stroke = std::min(stroke, c.first.StrokeID);
    };
    cells(m_uncommittedCells);
    cells(m_writingCells);
    for (const PendingEvent& e : m_uncommittedEvents)
        if (e.unit == m_transactionUnit) event = std::min(event, e.event.EventIndex);
    for (const PendingEvent& e : m_writingEvents)
        if (e.unit == m_transactionUnit) event = std::min(event, e.event.EventIndex);
}

int CDatabase::WaitFinfishSaving() {
    std::unique_lock<std::mutex> lk(m_queueMutex);
    if (m_thread.joinable() && !SavedLocked() && m_hooks.waiting) {
        const std::function<void()> waiting = m_hooks.waiting;
        lk.unlock();
        waiting();
        lk.lock();
    }
    m_queueChanged.wait(lk, [this] { return !m_thread.joinable() || SavedLocked(); });
    return 1;
}

CDatabase::WholeRows::WholeRows(CDatabase* db) : m_db(db) {
    std::lock_guard<std::mutex> lk(m_db->m_queueMutex);
    m_db->OpenUnitLocked();
    ++m_db->m_wholeDepth;
}

CDatabase::WholeRows::WholeRows(CDatabase* db, QueueLocked) : m_db(db) {
    m_db->OpenUnitLocked();
    ++m_db->m_wholeDepth;
}

std::unique_ptr<CDatabase::WholeRows> CDatabase::WholeRowsIfWritable() {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    // (a failure noted from here on finds the unit open, and keeps what it holds)
    if (!Writable() || m_writingEnded) return nullptr;
    return std::unique_ptr<WholeRows>(new WholeRows(this, WholeRows::QueueLocked{}));
}

CDatabase::WholeRows::~WholeRows() {
    bool ended = false;
    {
        std::lock_guard<std::mutex> lk(m_db->m_queueMutex);
        --m_db->m_wholeDepth;
        ended = !m_db->UnitOpenLocked();
        if (ended) {
            m_db->SealLocked();
            m_db->m_commitAtUnitEnd = true;
        }
    }
    if (ended) m_db->m_queueChanged.notify_all();
}

int CDatabase::BeSaved() {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    return SavedLocked() ? 1 : 0;
}

void CDatabase::SetSaveThreadHooks(SaveThreadHooks hooks) {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    m_hooks = std::move(hooks);
}

const unsigned char* CDatabase::FindQueuedLocked(const STROKE_POS& key) const {
    // A pending entry was saved after any entry of the same key being written, and both after
    // one a failed write left unwritten.
    auto it = m_pendingCells.find(key);
    if (it != m_pendingCells.end()) return it->second.data;
    auto jt = m_writingCells.find(key);
    if (jt != m_writingCells.end()) return jt->second.data;
    auto kt = m_unwritten->cells.find(key);
    if (kt != m_unwritten->cells.end()) return kt->second.data.data();
    return nullptr;
}

void CDatabase::AddUnwrittenVersions(int StrokeID, int layerID, STROKE_POSXY_MAP& map) const {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    for (const auto& c : m_unwritten->cells) {
        if (c.first.StrokeID > StrokeID) break;
        if (layerID >= 0 && c.second.layerID != layerID) continue;
        int& newest = map.emplace(STROKE_POSXY{c.first.posX, c.first.posY}, c.first.StrokeID).first->second;
        newest = std::max(newest, c.first.StrokeID);
    }
}

void* CDatabase::SaveThread(void* store) {
    static_cast<CDatabase*>(store)->m_saveThreadId = std::this_thread::get_id();
    static_cast<CDatabase*>(store)->SaveInThread();
    return nullptr;
}

void CDatabase::NoteWriteFailure(int error) {
    int none = STORE_OK;
    {
        // Under the queue mutex, so that each row saved from now on knows whether it belongs to
        // the unit open at the failure.
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (!m_storeError.compare_exchange_strong(none, error)) return;
        m_keptUnit = UnitOpenLocked() ? m_newestUnit : 0;
    }
    std::fprintf(stderr, "kestrum: \"%s\" can no longer be written; nothing more is written to it\n",
                 kestrum_common::SayablePath(m_fileName).c_str());
}

void CDatabase::ReportWriteError(const char* what, bool rolledBack) {
    std::fprintf(stderr, "kestrum: could not write %s to \"%s\": %s\n", what,
                 kestrum_common::SayablePath(m_fileName).c_str(),
                 rolledBack ? "its transaction was rolled back after an earlier error"
                            : kestrum_common::Sayable(sqlite3_errmsg(m_db)).c_str());
    NoteWriteFailure();
}

int CDatabase::StepInTransaction(sqlite3_stmt* stmt) {
    sqlite3_mutex* connection = sqlite3_db_mutex(m_db);
    sqlite3_mutex_enter(connection);
    const int rc = sqlite3_get_autocommit(m_db) != 0 ? SQLITE_ABORT_ROLLBACK : sqlite3_step(stmt);
    sqlite3_mutex_leave(connection);
    return rc;
}

bool CDatabase::StepWrite(sqlite3_stmt* stmt, const char* what) {
    const int rc = StepInTransaction(stmt);
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) return true;
    ReportWriteError(what, rc == SQLITE_ABORT_ROLLBACK);
    return false;
}

int CDatabase::CommitLocked(unsigned long long through) {
    const int rc = Exec("COMMIT");
    if (rc != SQLITE_OK) return rc;
    m_inSaveTransaction = false;
    m_unitInTransaction = false;
    m_writesInTransaction.clear();
    std::lock_guard<std::mutex> queue(m_queueMutex);
    ForgetCommittedLocked(through);
    return rc;
}

void CDatabase::CommitEndedUnit() {
    bool unitEnded = false;
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        unitEnded = m_commitAtUnitEnd;
    }
    if (unitEnded || m_unitInTransaction) {
        std::lock_guard<std::mutex> lk(m_writeMutex);
        CommitEndedUnitLocked();
    }
    if (!unitEnded) return;
    // The unit's end counts as a row being written until its commit is made (or found not to be
    // this call's to make): whoever waits for the writes hears of it now.
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        m_commitAtUnitEnd = false;
    }
    m_queueChanged.notify_all();
}

void CDatabase::CommitEndedUnitLocked() {
    if (!m_unitInTransaction || !Writable()) return;
    unsigned long long through = 0;
    {
        // Only once the unit has ended and every row of it is in the transaction; rows of a unit
        // begun since are still pending, and go into a transaction of their own.
        std::lock_guard<std::mutex> queue(m_queueMutex);
        if (m_transactionUnit > m_sealedUnit || PendingThroughLocked(m_transactionUnit)) return;
        through = m_transactionUnit;
    }
    if (CommitLocked(through) == SQLITE_OK) return;
    // The commit failed (a full disk): said as a batch's failure is, and what the transaction held
    // is kept in memory, for a copy.
    ReportWriteError("a batch of rows");
    AbandonTransactionLocked();
}

bool CDatabase::HeldFileChanged() {
    int standing = kestrum_files::kHeldFileAsWritten;
    if (m_db == nullptr ||
        sqlite3_file_control(m_db, "main", kestrum_files::kHeldFileStandingControl, &standing) != SQLITE_OK ||
        standing == kestrum_files::kHeldFileAsWritten)
        return false;
    const bool takenAway = standing == kestrum_files::kHeldFileTakenAway;
    std::fprintf(stderr, "kestrum: \"%s\": %s; nothing more is written to it\n",
                 kestrum_common::SayablePath(m_fileName).c_str(),
                 takenAway ? "the drawing's file is no longer at its name (removed, renamed or replaced)"
                           : "another program wrote into the drawing's file without its lock");
    NoteWriteFailure(takenAway ? STORE_ERROR_WRITE : STORE_ERROR_CHANGED);
    return true;
}

bool CDatabase::BeginWriteLocked(const char* what) {
    if (HeldFileChanged()) return false;
    if (Exec("BEGIN IMMEDIATE") == SQLITE_OK) return true;
    ReportWriteError(what);
    return false;
}

void CDatabase::WriteBatch(PendingCells& cells, std::list<PendingEvent>& events, bool whole,
                           const std::set<unsigned long long>& wholeUnits, unsigned long long& committedThrough) {
    committedThrough = 0;
    // Planned and compressed before the write lock is taken, so that direct writers never wait
    // for it.
    RefreshChainKnowledge();
    const unsigned planned = m_knownGeneration;
    std::vector<BatchRow> chained, rewrites;
    std::vector<kestrum_store::CellEncodeJob> jobs;
    PlanBatch(cells, chained, rewrites, jobs);
    m_encoder->Encode(jobs);

    // The rows in the order they are written: unit by unit, each unit's rewrites, its other
    // cells (in key order) and its events (in the order they were saved).
    enum RowKind { REWRITE, CHAINED, EVENT };
    struct Row {
        unsigned long long unit;
        RowKind kind;
        size_t index;
    };
    std::vector<PendingEvent*> eventRows;
    for (PendingEvent& e : events) eventRows.push_back(&e);
    std::vector<Row> order;
    order.reserve(rewrites.size() + chained.size() + eventRows.size());
    for (size_t i = 0; i < rewrites.size(); ++i) order.push_back(Row{rewrites[i]->second.unit, REWRITE, i});
    for (size_t i = 0; i < chained.size(); ++i) order.push_back(Row{chained[i]->second.unit, CHAINED, i});
    for (size_t i = 0; i < eventRows.size(); ++i) order.push_back(Row{eventRows[i]->unit, EVENT, i});
    std::stable_sort(order.begin(), order.end(),
                     [](const Row& a, const Row& b) { return a.unit != b.unit ? a.unit < b.unit : a.kind < b.kind; });

    std::unique_lock<std::mutex> lk(m_writeMutex);
    if (m_insertCell == nullptr) m_insertCell = Prepare(kInsertCell);
    if (m_insertEvent == nullptr) m_insertEvent = Prepare(kInsertEvent);
    // The rows join the transaction that holds the rows of their unit written so far, if any (a
    // transaction holds the rows of one unit that has not ended at most: CommitEndedUnit); a
    // transaction of their own is begun otherwise.
    auto begin = [this] {
        if (!BeginWriteLocked("a batch of rows")) return false;
        m_inSaveTransaction = true;
        return true;
    };
    bool committed = true;
    // Commits the rows written so far, those of the units up to `through`.
    auto commit = [this, &committed, &committedThrough](unsigned long long through) {
        if (CommitLocked(through) == SQLITE_OK) {
            committedThrough = through;
            return true;
        }
        ReportWriteError("a batch of rows");
        committed = false;
        return false;
    };
    // A transaction holds one unit at most: one whose rows were all written before it ended is
    // committed before the rows of the next are written (the batch begins with the rest of a unit's
    // rows, or with a later unit's).
    if (m_unitInTransaction && (order.empty() || order.front().unit != m_transactionUnit) &&
        !commit(m_transactionUnit)) {
        AbandonTransactionLocked();
        return;
    }
    if (!m_unitInTransaction && !begin()) return;
    // A cut of the history since the plan (or while a direct writer was let in below) may have
    // removed the versions the rows still to write are stored against: those rows rewrite
    // history instead, standing alone.
    bool stale = m_cutGeneration.load() != planned;
    // A direct write of another thread (a layer row, a cut of the history) waits for the
    // batch; let it in every few rows, so that it never waits for a whole batch (nor a whole
    // stroke). It writes within this transaction, and is committed with the unit being written.
    int written = 0;
    auto letDirectWritersIn = [&] {
        if (++written % kRowsBetweenDirectWriters != 0 || m_directWriters.load() == 0) return;
        lk.unlock();
        while (m_directWriters.load() != 0) std::this_thread::yield();
        lk.lock();
        stale = stale || m_cutGeneration.load() != planned;
    };
    auto writeChained = [&](size_t i) {
        const STROKE_POS& key = chained[i]->first;
        const CELL_INFO& info = chained[i]->second;
        if (stale) {
            WriteRewriteLocked(key, info);
            return;
        }
        size_t blobBytes = 0;
        const unsigned char* blob = m_encoder->Blob(i, blobBytes);
        sqlite3_stmt* st = m_insertCell;
        if (st == nullptr) {
            ReportWriteError("a cell");
            return;
        }
        sqlite3_bind_int(st, 1, key.StrokeID);
        sqlite3_bind_int(st, 2, key.posX);
        sqlite3_bind_int(st, 3, key.posY);
        sqlite3_bind_int(st, 4, info.layerID);
        sqlite3_bind_blob(st, 5, blob, int(blobBytes), SQLITE_STATIC);
        if (StepWrite(st, "a cell")) {
            m_recent->Wrote(info.layerID, key.posX, key.posY, key.StrokeID, info.data, jobs[i].state, jobs[i].base);
            if (key.StrokeID > m_fileMaxStroke) m_fileMaxStroke = key.StrokeID;
        } else {
            m_recent->ForgetPosition(key.posX, key.posY);
        }
        sqlite3_clear_bindings(st);
    };

    // Once a row has failed, the rest of the batch is not written and what it wrote since the
    // last commit is rolled back: the file keeps whole units.
    for (size_t r = 0; r < order.size() && Writable(); ++r) {
        const Row& row = order[r];
        switch (row.kind) {
        case REWRITE:
            WriteRewriteLocked(rewrites[row.index]->first, rewrites[row.index]->second);
            break;
        case CHAINED:
            writeChained(row.index);
            break;
        case EVENT:
            if (m_insertEvent == nullptr)
                ReportWriteError("an event");
            else
                SaveEventInfoInThread(&eventRows[row.index]->event);
            break;
        }
        letDirectWritersIn();
        // Committed before and after each whole unit: only there may a commit fall.
        const bool boundary = r + 1 < order.size() && order[r + 1].unit != row.unit &&
                              (wholeUnits.count(row.unit) != 0 || wholeUnits.count(order[r + 1].unit) != 0);
        if (boundary && Writable() && commit(row.unit)) {
            begin();
            // (a direct writer let in while a lock was waited out may have cut the history)
            stale = stale || m_cutGeneration.load() != planned;
        }
    }
    m_recent->Trim();

    committed = committed && Writable();
    if (committed && whole) commit(order.empty() ? 0 : order.back().unit);
    // What a failed transaction held of its unit is kept in memory, and the direct writes let
    // into it are made again on their own.
    if (!committed) AbandonTransactionLocked();
    m_unitInTransaction = committed && !whole;
    if (m_unitInTransaction) m_transactionUnit = order.back().unit;
    // What the thread knows of the file is read again before the next batch.
    if (stale || !committed) m_knownGeneration = ~0u;
}

int CDatabase::SaveEventInfoInThread(myeventinfo* ev) {
    sqlite3_stmt* st = m_insertEvent;
    if (st == nullptr || ev == nullptr) return -1;
    kestrum_store::BindEventRow(st, *ev);
    const bool ok = StepWrite(st, "an event");
    sqlite3_clear_bindings(st);
    return ok ? 0 : -1;
}

int CDatabase::SaveInThread() {
    for (;;) {
        std::set<unsigned long long> wholeUnits;
        bool took = false;
        bool whole = true;
        std::function<void()> beforeWrite;
        CommitEndedUnit();
        {
            std::unique_lock<std::mutex> lk(m_queueMutex);
            whole = TakeBatchLocked(m_writingEvents, wholeUnits);
            took = !m_writingCells.empty() || !m_writingEvents.empty();
            if (took) beforeWrite = m_hooks.beforeWrite;
            if (!took) {
                m_queueChanged.wait_for(lk, kIdleWait, [this] {
                    return !m_pendingCells.empty() || !m_pendingEvents.empty() || m_commitAtUnitEnd || m_bExitComing;
                });
                if (!m_pendingCells.empty() || !m_pendingEvents.empty() || m_commitAtUnitEnd) continue;
            }
        }
        if (!took) {
            // Idle: the owner releases the exit mutex when the thread is to end.
            if (m_mutexSignalExit.try_lock()) {
                m_mutexSignalExit.unlock();
                break;
            }
            continue;
        }

        if (beforeWrite) beforeWrite();
        // Only this thread changes m_writingCells and m_writingEvents, so it may read them unlocked
        // while readers search them under the queue mutex. A store that can no longer write keeps
        // the rows in memory (for a copy), as it keeps those a failed batch took with it.
        unsigned long long committedThrough = 0;
        if (Writable()) {
            WriteBatch(m_writingCells, m_writingEvents, whole, wholeUnits, committedThrough);
        } else {
            // The store stopped writing while a unit was in the transaction (another writer's
            // write failed, or the owner refused writes).
            std::lock_guard<std::mutex> lk(m_writeMutex);
            AbandonTransactionLocked();
        }
        {
            std::lock_guard<std::mutex> lk(m_queueMutex);
            SortWrittenRowsLocked(m_writingEvents, committedThrough);
        }
        m_queueChanged.notify_all();
    }
    std::unique_lock<std::mutex> lk(m_writeMutex);
    // The store closes inside a stroke: its rows are kept as far as it went, as those of a stroke a
    // crash cut short (the next opening closes it where it stopped).
    if (m_unitInTransaction && Writable() && CommitLocked(m_newestUnit) != SQLITE_OK)
        ReportWriteError("a stroke cut short");
    AbandonTransactionLocked();
    if (m_insertCell != nullptr) sqlite3_finalize(m_insertCell);
    if (m_insertEvent != nullptr) sqlite3_finalize(m_insertEvent);
    m_insertCell = m_insertEvent = nullptr;
    return 0;
}
