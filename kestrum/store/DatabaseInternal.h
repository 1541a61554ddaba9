// Small helpers shared by the units of the document store.
#pragma once

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kestrum/common/Statement.h"
#include "kestrum/store/EventInfo.h"
#include "kestrum/common/Sayable.h"

namespace kestrum_store {

// The key of the one row of the table of where the history stands.
constexpr int kHistoryPositionRow = 1;

// A cell version: its stroke number, column, row, layer and blob.
constexpr const char* kInsertCell =
    "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) "
    "VALUES(?,?,?,?,?);";
// An event, bound by BindEventRow.
constexpr const char* kInsertEvent =
    "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, "
    "Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
// A layer's whole row.
constexpr const char* kInsertLayerRow =
    "INSERT OR REPLACE INTO Layer(layerID , layerType, dOrder ,bVisible ,nOffsetX "
    ",nOffsetY ,nAlpha ,nMethod, bActive,bDelete, nLeft, nTop, nWidth, nHeight) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// Binds an event to kInsertEvent; its texts stay the event's (bound without a copy).
inline void BindEventRow(sqlite3_stmt* st, const myeventinfo& ev) {
    sqlite3_bind_int(st, 1, ev.EventIndex);
    sqlite3_bind_double(st, 2, static_cast<double>(ev.Time));
    sqlite3_bind_int(st, 3, ev.EventClass);
    sqlite3_bind_int(st, 4, ev.StrokeID);
    sqlite3_bind_text(st, 5, ev.FileName.c_str(), -1, SQLITE_STATIC);
    const float paras[9] = {ev.Para1, ev.Para2, ev.Para3, ev.Para4, ev.Para5, ev.Para6, ev.Para7, ev.Para8, ev.Para9};
    for (int i = 0; i < 9; ++i) sqlite3_bind_double(st, 6 + i, static_cast<double>(paras[i]));
    sqlite3_bind_text(st, 15, ev.FileNameFrom.c_str(), -1, SQLITE_STATIC);
}

// The events above an index but for the classes of brushes (3, 4, 7, 8), which every later
// stroke relies on; bound with the index and the four classes.
constexpr const char* kDeleteAboveEvents =
    "DELETE FROM EventDataInfo WHERE EventIndex > ? AND EventClass != ? AND "
    "EventClass != ? AND EventClass != ? AND EventClass != ?";

// A value of a drawing's row as it is said, as any text of a file is (a name's bound): its text,
// "NULL" for none.
inline std::string SaidValue(sqlite3_value* v) {
    if (v == nullptr || sqlite3_value_type(v) == SQLITE_NULL) return "NULL";
    const unsigned char* text = sqlite3_value_text(v);
    return text != nullptr ? kestrum_common::SayableName(
                                 std::string_view(reinterpret_cast<const char*>(text), size_t(sqlite3_value_bytes(v))))
                           : std::string();
}

// The values of the row a statement stands on, each fetched once and read under the connection's
// mutex (so that they are protected values, which the value functions may read, while another
// thread uses the connection) until the object goes.
class RowValues {
public:
    explicit RowValues(sqlite3_stmt* st) : m_mutex(sqlite3_db_mutex(sqlite3_db_handle(st))) {
        sqlite3_mutex_enter(m_mutex);
        m_count = sqlite3_column_count(st);
        if (m_count > kInline) m_more.resize(size_t(m_count));
        sqlite3_value** values = m_count > kInline ? m_more.data() : m_inline;
        for (int i = 0; i < m_count; ++i) values[i] = sqlite3_column_value(st, i);
    }
    ~RowValues() { sqlite3_mutex_leave(m_mutex); }
    RowValues(const RowValues&) = delete;
    RowValues& operator=(const RowValues&) = delete;

    int count() const { return m_count; }
    sqlite3_value* operator[](int i) const { return m_count > kInline ? m_more[size_t(i)] : m_inline[i]; }

private:
    static constexpr int kInline = 16;
    sqlite3_mutex* m_mutex;  // null on a connection without one (single-threaded)
    int m_count = 0;
    sqlite3_value* m_inline[kInline] = {};
    std::vector<sqlite3_value*> m_more;
};

}  // namespace kestrum_store

#include <map>
#include <vector>

namespace kestrum_store {

// Memory for queued cell copies, in slabs of many cells. Fresh memory is costly to touch
// page by page, and a painting session queues and frees cells all the time, so slots are
// reused; a slab goes back to the system once it is empty and enough free slots remain
// elsewhere. Not thread-safe: the store calls it under its queue mutex.
class CellPool {
public:
    CellPool() = default;
    ~CellPool();
    CellPool(const CellPool&) = delete;
    CellPool& operator=(const CellPool&) = delete;

    unsigned char* Acquire();
    // Gives a slot back; false (nothing done) for memory that is not the pool's.
    bool Release(unsigned char* cell);
    size_t SlabCount() const { return m_slabs.size(); }

private:
    struct Slab {
        unsigned char* base;
        std::vector<unsigned char*> free;
    };
    std::map<unsigned char*, Slab> m_slabs;  // by base address
    size_t m_freeCells = 0;
};

// Cell buffers shared by every layer cache of the process (thread-safe). Memory that did not
// come from here (a buffer handed to a cache from outside) is freed with array delete.
unsigned char* AcquireSharedCell();
void ReleaseSharedCell(unsigned char* cell);

struct CellBlobRef;

// Copies of blobs read together (the chains of a batch of versions), in blocks that never
// move: a blob stays where it was put while others are added. Blocks are kept for the next
// batch of any thread, up to a few megabytes: memory already touched costs nothing to write,
// fresh memory costs a page fault a page. No blob is larger than CELL_BLOB_MAX_BYTES.
class CellBlobArena {
public:
    CellBlobArena() = default;
    ~CellBlobArena();
    CellBlobArena(const CellBlobArena&) = delete;
    CellBlobArena& operator=(const CellBlobArena&) = delete;

    // A blob longer than CELL_BLOB_MAX_BYTES is put empty (it reads as a damaged cell).
    CellBlobRef Put(const void* data, size_t size);

private:
    std::vector<unsigned char*> m_blocks;
    size_t m_used = 0;  // bytes used of the last block
};

}  // namespace kestrum_store
