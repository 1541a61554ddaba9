// The document store: one SQLite file holding every version of every 64 x 64 cell of every
// layer, the event log and the layer table, with a save thread that writes cells and events
// behind the painting thread's back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <chrono>
#include <memory>
#include <mutex>
#include <climits>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "kestrum/opening/Connection.h"
#include "kestrum/opening/InPlace.h"
#include "kestrum/store/EventInfo.h"
#include "kestrum/common/Geometry.h"
#include "kestrum/common/SaidLines.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;
struct DRAWING_TEXT_FORMAT;
struct _structAlgorithmItem;
namespace kestrum_store {
class CellPool;
class CellBatchEncoder;
class CellEncoder;
class RecentVersions;
class CellBlobArena;
struct CellBlobRef;
struct CellEncodeJob;
struct DirectWrite;
struct UnwrittenRows;
}  // namespace kestrum_store
namespace kestrum_files {
struct StoreTable;
}  // namespace kestrum_files

// One cell: 64 x 64 pixels of premultiplied RGBA, 16384 bytes.
constexpr int CELL_SIZE = 64;
constexpr int CELL_BYTES = CELL_SIZE * CELL_SIZE * 4;

// Cells farther from the origin than this (in cells, on either axis) cannot come from a canvas:
// the brush engine paints nowhere near them and imports stay far inside. Stored rows beyond it
// (a damaged document) are left out of history maps, and bounds stop at it, so that a cell
// position times 64 plus a layer offset always fits an int.
constexpr int CELL_POSITION_LIMIT = 1 << 24;

// Stroke numbers, event indexes and layer ids a document may hold: far enough below the largest
// int that every number the canvas counts on from them (the next stroke, event or layer) fits
// one. Stored rows beyond it (a damaged document) are set aside when it opens.
constexpr int STORED_NUMBER_LIMIT = (1 << 30) - 1;

// The first layer id of selection masks: ordinary layers have ids below it.
constexpr int FIRST_MASK_LAYER_ID = 99999;

// Key of a cell version: stroke number, cell column, cell row.
struct STROKE_POS {
    int StrokeID;
    int posX;
    int posY;
};

// Orders versions by stroke number, then row, then column.
struct stroke_cmp {
    bool operator()(const STROKE_POS& a, const STROKE_POS& b) const {
        if (a.StrokeID != b.StrokeID) return a.StrokeID < b.StrokeID;
        if (a.posY != b.posY) return a.posY < b.posY;
        return a.posX < b.posX;
    }
};

// A cell position.
struct STROKE_POSXY {
    int posX;
    int posY;
};

// Orders positions by row, then column.
struct stroke_posxy_cmp {
    bool operator()(const STROKE_POSXY& a, const STROKE_POSXY& b) const {
        if (a.posY != b.posY) return a.posY < b.posY;
        return a.posX < b.posX;
    }
};

inline bool operator==(const STROKE_POSXY& a, const STROKE_POSXY& b) { return a.posX == b.posX && a.posY == b.posY; }
inline bool operator==(const STROKE_POS& a, const STROKE_POS& b) {
    return a.StrokeID == b.StrokeID && a.posX == b.posX && a.posY == b.posY;
}

// The cells one stroke number wrote, each with a copy of its version (or none).
typedef std::map<STROKE_POS, std::unique_ptr<unsigned char[]>, stroke_cmp> STROKE_CELLS_MAP;

// History map: cell position -> stroke number of its newest version at one history point.
typedef std::map<STROKE_POSXY, int, stroke_posxy_cmp> STROKE_POSXY_MAP;

// A pending cell version: its layer, a 16384-byte copy owned by the pending map, and the unit of
// rows it is committed with (see "whole strokes" in CDatabase).
struct CELL_INFO {
    int layerID;
    unsigned char* data;
    unsigned long long unit = 0;
};

// One entry of a layer's refresh queue: a cell, or a marker that starts or ends a refresh.
struct CELL_ITEM {
    int kind;  // CELL_ITEM_CELL, CELL_ITEM_START or CELL_ITEM_END
    int x;
    int y;
    unsigned char data[CELL_BYTES];
};
enum {
    CELL_ITEM_CELL = 0,    // the cell (x, y) with its pixels
    CELL_ITEM_START = -1,  // a refresh starts: what was shown is cleared
    CELL_ITEM_END = -2     // the refresh queued its last cell
};
// The cell position a marker carries.
constexpr int CELL_ITEM_MARKER_POS = 999999;
// Makes item a marker of the kind (CELL_ITEM_START or CELL_ITEM_END).
inline void MakeCellItemMarker(CELL_ITEM& item, int kind) {
    item.kind = kind;
    item.x = CELL_ITEM_MARKER_POS;
    item.y = CELL_ITEM_MARKER_POS;
}
// Makes item the cell (x, y) with a copy of its pixels.
inline void MakeCellItem(CELL_ITEM& item, int x, int y, const unsigned char* cell) {
    item.kind = CELL_ITEM_CELL;
    item.x = x;
    item.y = y;
    std::memcpy(item.data, cell, CELL_BYTES);
}

// One row of the layer table.
struct qv_layer_info {
    int layerID;
    int layerType;
    double dOrder;
    int bVisible;
    int nOffsetX;
    int nOffsetY;
    int nAlpha;
    int nMethod;
    int bActive;
    int bDelete;
    int nLeft;
    int nTop;
    int nWidth;
    int nHeight;
};

// Brings a layer row read from a document to sound values: a type of another kind than its id
// gives (SoundLayerType), visibility and the active flag 0 or 1, opacity 0-255, offsets and the
// limit rectangle within the canvas range, a delete flag other than 1 as 0. True when the row was
// sound; false, with the fields that were not (and their stored values) in what, when it was
// changed. DatabaseTables.cpp.
bool MakeLayerRowSound(qv_layer_info& row, std::string& what);

// The kind a layer of the id is, its row saying layerType: a selection mask's id (from
// FIRST_MASK_LAYER_ID) makes a mask, and an ordinary id a paint, text or image layer, a paint layer
// when the row says another kind (a mask's, or a type out of range). DatabaseTables.cpp.
int SoundLayerType(long long id, int layerType);

// Whether a layer row of the id and type opens as a layer: ordinary layers have ids from 0 to
// below FIRST_MASK_LAYER_ID, selection masks (type 3) from it to STORED_NUMBER_LIMIT. A row of
// another type there would be taken for a mask or give the next mask an id beyond every int.
// DatabaseTables.cpp.
bool IsOpeningLayerID(long long id, int layerType);

// Store error states the owner can read (GetStoreError).
enum {
    STORE_OK = 0,
    STORE_ERROR_OPEN = 1,   // the file could not be opened as a document
    STORE_ERROR_WRITE = 2,  // a cell or event row could not be written
    // Another program wrote into the drawing's file while it was open, without SQLite's locks (the
    // store holds them all): the store wrote nothing more (kHeldFileStandingControl, StoreFiles.h).
    STORE_ERROR_CHANGED = 3,
};

// Cursor over the newest cell versions of a rectangle (BeginGetCellsInfo).
typedef void* CELLS_CURSOR;

class CDatabase {
public:
    CDatabase(const char* path, int cacheSize);
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // ---- file ------------------------------------------------------------------------
    // Checks the file at path once (opening/InPlace.h), then opens it, a few times over when an
    // attempt fails. 0, or -1 with the reason (GetOpenError).
    int OpenDB(const char* path, int cacheSize);
    // Test seam: called with the path once its file has passed its check, before the store opens
    // the file the check holds open (null: none).
    typedef void (*CheckedHook)(const char* path);
    static void SetCheckedHook(CheckedHook hook);
    int GetVersion();
    bool ColumnExisted(std::string table, std::string column);
    const char* GetFileName();
    // True when the file is open with its schema and the save thread runs.
    bool IsOpen() const { return m_db != nullptr; }
    // STORE_OK, or the first error met (an open failure, a row that could not be written, the
    // drawing's file written by another program).
    int GetStoreError() const { return m_storeError.load(); }
    // False once a write of the document has failed, or the store found its file written by
    // another program: from then on the store writes nothing more (rows handed to it are refused,
    // direct writes kept for a copy or refused), so that what the file holds stays as it was and
    // readable. What the failed write took with it is kept in memory, given by the readers of
    // cells (the canvas shows it) and held by a copy (CopyTo): the rows of the unit it failed in
    // and of the units queued after it, the rows the unit open at the failure is still given (a
    // stroke under way is finished as it was begun), and the direct writes the file did not take
    // (see "direct writes" below).
    bool Writable() const { return m_storeError.load() == STORE_OK; }
    // The edits the file lacks after a failed write, for the painter, each once (see
    // kestrum_store::UnwrittenRows::Edits); 0 while writable.
    int UnwrittenEdits() const;
    // Writes every row saved and ends the save thread (a unit not ended is kept as far as it
    // went, as when the store closes inside it), so that the owner learns, before it lets the
    // store go, whether all of it reached the file (Writable). From then on rows are refused;
    // reads and direct writes go on.
    void EndWriting();
    // From now on the store writes nothing more, as after a failed write (its owner knows the
    // file cannot take it).
    void RefuseWrites() { NoteWriteFailure(); }
    // SQLite's text for the open failure, empty when the store is open.
    const std::string& GetOpenError() const { return m_openError; }

    // Writes what is pending, then copies the file to path as one consistent state, built in a
    // private folder of the saver's own beside path and renamed from there over it (see
    // ZPD_SaveCopyTo in kestrum.h, whose status codes it returns; LastCopyError says why a copy
    // failed). A store that can no longer be written is copied by rebuilding its rows, what a
    // failed write took with it included: the copy holds what the canvas shows. With keptEvent
    // below INT_MAX the copy holds the history up to that event alone: cell versions above
    // keptStroke and events after keptEvent (but the brush events) are left out of it, as
    // painting on after an undo drops them from the document. DatabaseCopy.cpp.
    int CopyTo(const char* path, int keptStroke = INT_MAX, int keptEvent = INT_MAX);
    // Why the last CopyTo on this thread failed, as a phrase for the painter; "" after one that
    // succeeded.
    static std::string& LastCopyError();

    // The steps of a copy, in order; the copy hook is called after each.
    enum class CopyStep {
        LeftoverFound,    // a private folder a killed save left is open, found to be its own
        LeftoverEmptied,  // the files it held are removed, and it is about to be
        Made,             // the private folder and the empty copy in it are made
        OpenedBySQLite,   // SQLite has the copy open (a rebuild: the rebuilding connection is ready)
        Written,          // the document is in the copy, which SQLite has closed
        Synced,           // the copy is on the disk
        GivenMode,        // the copy has its owner and permissions
        BeforeRename      // the copy is about to take the target's place
    };
    // What the copy hook is told: the step and the names the copy uses.
    struct CopyStepInfo {
        CopyStep step;
        std::string target;         // the path the copy is saved to
        std::string privateFolder;  // the private folder's path, beside the target (or the leftover's)
        std::string copy;           // the copy's path, in the private folder
    };
    // Test seam: called on the copying thread after every step of a copy. Empty for none.
    void SetCopyHook(std::function<void(const CopyStepInfo&)> hook);

    // ---- pending writes and the save thread ------------------------------------------
    // Rows are queued here and written by the save thread. The rows of a stroke, from its begin
    // event (class 10) to its end event (11), and the rows saved while a WholeRows lives, are
    // one unit: the thread writes them as they come, in a transaction it commits once the unit
    // has ended, so that a full disk or a crash keeps all of a unit or none of it, and every unit
    // before it. Rows saved outside any unit are units of their own.
    int SaveCellInfo(unsigned char* data, int posX, int posY, int StrokeID, int layerID);
    int SaveEventInfo(myeventinfo* event);
    // Returns once every row saved is in the file as this store reads it, and every unit that has
    // ended is committed (a kill then loses nothing of it): the rows of a unit not yet ended are
    // there for the readers of this store, and committed when it ends (or, as far as it went, when
    // the store closes inside it).
    int WaitFinfishSaving();
    int BeSaved();
    // The rows saved while an instance lives are one unit with each other (and with a stroke
    // open at the time): an operation that writes cells and then its event (a layer copy, a text
    // layer made into a paint layer) is recorded whole or not at all. Nests; the unit ends with
    // the outermost.
    class WholeRows {
    public:
        explicit WholeRows(CDatabase* db);
        ~WholeRows();
        WholeRows(const WholeRows&) = delete;
        WholeRows& operator=(const WholeRows&) = delete;

    private:
        friend class CDatabase;
        struct QueueLocked {};
        WholeRows(CDatabase* db, QueueLocked);
        CDatabase* m_db;
    };
    // A unit for an edit the canvas is about to make, opened only while the store still writes,
    // in one step with that check: whatever the edit saves from here on is written or, should a
    // write fail before the unit ends, kept for a copy. Nothing when the store no longer writes
    // (the edit is refused before anything of it is shown).
    std::unique_ptr<WholeRows> WholeRowsIfWritable();
    // Test seams that hold the save thread at known points, so that tests can look at rows in
    // each state without relying on timing. beforeWrite runs on the save thread each time it
    // has taken a batch (its rows are then being written: out of the pending containers and
    // not yet in the file); waiting runs on a thread that WaitFinfishSaving is about to block.
    // Either may be empty. Set them before queueing rows and clear them before the store ends.
    struct SaveThreadHooks {
        std::function<void()> beforeWrite;
        std::function<void()> waiting;
    };
    void SetSaveThreadHooks(SaveThreadHooks hooks);
    // Test seam: runs on a thread about to make a direct write (a layer row, where the history
    // stands, a cut of the history), before it takes the write lock, so that a test can have the
    // save thread's write fail just before it. Empty for none; cleared before the store ends.
    void SetDirectWriteHook(std::function<void()> hook);
    // Test seam: runs on a thread about to read the history's events (GetLastEventInfo,
    // GetNextEventInfo, GetMaxEventIndex); when it answers true, the read fails as one the file
    // does not answer does (-1). Empty for none; cleared before the store ends.
    void SetHistoryReadHook(std::function<bool()> hook);
    static void* SaveThread(void* store);
    int SaveInThread();

    // ---- cell versions and history ---------------------------------------------------
    int GetCellInfoDirect(unsigned char* out, int posX, int posY, int StrokeID);
    int GetCellInfo(unsigned char* out, int posX, int posY, int StrokeID, int layerID, int* foundStroke);
    // The version (StrokeID, posX, posY) of a layer's cell, as GetCellInfoDirect gives it, read
    // with its chain in one walk (the layer's cell caches know the layer).
    int GetLayerCellDirect(unsigned char* out, int posX, int posY, int StrokeID, int layerID);
    // The versions keys[i] of a layer's cells into outs[i] (CELL_BYTES each), as
    // GetLayerCellDirect gives them, for many cells at once: decoded on several threads while
    // the next are read. found[i] is 1 for each version read, 0 for none or a damaged one. The
    // number read.
    int GetLayerCellsDirect(int layerID, const std::vector<STROKE_POS>& keys, const std::vector<unsigned char*>& outs,
                            std::vector<char>& found);
    int GetMaxStrokesInfo(int StrokeID, STROKE_POSXY_MAP& out, int layerID);
    // Reads, in one pass over the cells, each layer's newest stroke and its history map at the
    // stroke number given (the newest version of every cell up to it; INT_MAX for all), so that
    // GetMaxStroke of a layer and the first GetMaxStrokesInfo of a layer at that point answer from
    // memory: opening a drawing asks them for every layer. Until ForgetLayerHistories; on the
    // thread that opens the canvas, before any refresh thread runs. 0, or -1 when the cells cannot
    // be read (the questions then go to the file).
    int ReadLayerHistories(int StrokeID);
    void ForgetLayerHistories();
    int GetStrokesInfoFrom(int fromStroke, STROKE_POSXY_MAP* fromMap, int toStroke, STROKE_POSXY_MAP* outMap,
                           int layerID);
    int GetMaxStroke(int layerID);
    int GetMinStroke(int layerID);
    int GetBoundRect(int& minX, int& minY, int& maxX, int& maxY, int layerID, int StrokeID);
    int GetStrokeBoundRect(int StrokeID, int& minX, int& minY, int& maxX, int& maxY);
    // The cells the stroke number wrote into out; with data, each with a 16384-byte copy of its
    // version, without, with none (null).
    int GetStrokeInfo(int StrokeID, bool withData, STROKE_CELLS_MAP& out);
    int GetStrokeLayerID(int StrokeID);
    int GetLastStroke(int StrokeID, int layerID);
    int GetNextStroke(int StrokeID, int layerID);
    // rect in cell units; columns x to x + width and rows y to y + height, both inclusive.
    CELLS_CURSOR BeginGetCellsInfo(int StrokeID, ZP_RECT rect);
    int GetNextCellsInfo(CELLS_CURSOR handle, std::vector<CELL_ITEM>& items, int count, std::mutex* itemsMutex,
                         std::mutex* cancelMutex);
    int EndGetCellsInfo(CELLS_CURSOR handle);
    int DeleteAboveStrokes(int StrokeID);
    // Drops the redo branch: the cell versions above StrokeID and the events above EventIndex
    // (but for those DeleteAboveEvents keeps), together or not at all. 0, or -1 with nothing
    // changed (the store is then no longer writable).
    int CutHistoryAbove(int StrokeID, int EventIndex);
    int DeleteBelowStrokes(int StrokeID, int layerID);
    int PasteImageDataToLayer(int x, int y, int layerID, unsigned char* image, int width, int height, int StrokeID);
    int CopyLayer(int fromLayerID, int toLayerID);

    // ---- where the history stands (DatabaseHistoryPosition.cpp) -------------------------
    // The event cursor of a document left after an undo, stored at once with the newest event
    // index of that moment. 0, or -1 when it cannot be written (the store is then no longer
    // writable, and the position is not kept: the undo or redo that asked for it is not taken).
    int StoreHistoryPosition(int cursor, int newest);
    // Forgets the stored cursor: the document stands at the end of its log. 0 or -1, as above.
    int ClearHistoryPosition();
    // The stored cursor, when there is one and the log still ends where it ended when the
    // cursor was stored; else -1. A stored position that is damaged (not whole numbers, or a
    // cursor no undo or redo leaves) is not used, and neither is a table of another shape, which
    // the opening set aside: -1 then, with damaged (when given) set.
    int GetStoredHistoryPosition(bool* damaged = nullptr);
    // Events above last are not in effect (they were undone): the readers of the newest event
    // of a class leave them out. INT_MAX, the default, for none.
    void SetEventsInEffect(int last);

    // ---- event log -------------------------------------------------------------------
    int SaveEventInfoInThread(myeventinfo* event);
    int GetLastEventInfo(myeventinfo* out, int EventIndex, bool skipStrokePoints);
    int GetNextEventInfo(myeventinfo* out, int EventIndex, bool skipStrokePoints);
    int GetMaxEventFromClass(myeventinfo* out, int EventClass, int layerID, int StrokeID);
    // Reads, in one pass over the log, the newest event in effect of each of the classes for
    // every layer, so that GetMaxEventFromClass of one of those classes for a layer and any
    // stroke (StrokeID -1) answers from memory instead of reading the whole log again: opening a
    // drawing asks it for every layer. Until ForgetNewestLayerEvents, or until what is in effect
    // changes. 0, or -1 when the log cannot be read (the questions then go to the log).
    int ReadNewestLayerEvents(std::initializer_list<int> classes);
    // The number of stroke begin and end events that name one of the layers, in one pass over
    // the log; -1 when it cannot be read.
    int CountStrokeEventsNaming(const std::set<int>& layers);
    void ForgetNewestLayerEvents();
    int GetAllSetBackgroundEvents(std::vector<myeventinfo>& out);
    int GetMaxEventIndex();
    int GetMaxEventIndexStroke(int StrokeID);
    int GetStrokeFromEventIndex(int EventIndex);
    int GetEventClassFromEventIndex(int EventIndex);
    int GetMaxStrokeClassFromEventIndex(int EventIndex);
    // The largest stroke number any stroke of the log was recorded under (its begin, end,
    // layer copy or conversion event); 0 for a log without one, -1 on error. A stroke cut
    // short before its cells reached the file still counts.
    int GetMaxLoggedStroke();
    int DeleteAboveEvents(int EventIndex);
    int DeleteAboveAllEvents(int EventIndex);
    int DeleteBelowEvents(int StrokeID);
    int AlterEventsStrokeID(int StrokeID);
    int DeleteAndAlterEvents(int n);

    // ---- layer table -----------------------------------------------------------------
    // A layer's whole row, and its delete flag, written at once (held back while a
    // LayerRowsTransaction of the thread is open): 0, or -1 when the file did not take it, which
    // is then kept for a copy and counted among what the file lacks (UnwrittenEdits), the canvas
    // showing the change.
    int UpdateOrCreateLayer(qv_layer_info* row);
    int UpdateDeleteLayer(int bDelete, int layerID);
    int GetLayerInfo(int layerID, std::vector<qv_layer_info>& out);
    // The row of a layer whether or not it is flagged deleted: 0, or -1 when there is none.
    int GetLayerRow(int layerID, qv_layer_info& out);
    // The rows a canvas opens with: every row not flagged deleted (1), a delete flag of any other
    // value read as damage to be shown (see MakeLayerRowSound). Rows whose id is no layer's (an
    // ordinary layer's below FIRST_MASK_LAYER_ID, a selection mask's from it to
    // STORED_NUMBER_LIMIT) are left out, counted and said. 0, or -1 when there is none.
    int GetLayerRowsToOpen(std::vector<qv_layer_info>& out);
    // Every layer that owns cells but has no row (a damaged document) gets its row again: a
    // shown, inactive paint layer above the others, so that its cells are shown. Cells of an id
    // of the selection masks' range are given a new ordinary layer id for it (what a mask held
    // is shown, nothing is hidden behind a mask made from them). restored receives the id each
    // is shown under. 0, or -1 when the cells cannot be read.
    // DatabaseTables.cpp.
    int RestoreMissingLayerRows(std::vector<int>& restored);
    // The layers RestoreMissingLayerRows would give a row again. 0, or -1 when the cells cannot be
    // read. DatabaseTables.cpp.
    int LayersWithoutRows(std::vector<int>& layers);

    // ---- damage found when the document opened (DatabaseTables.cpp, DatabaseRows.cpp) -------
    // The damage of the document as a whole that the opening found: ZPD_DAMAGE_ bits of
    // ZPD_GetDocumentDamage (the file's pages or header, objects the store never makes, tables
    // missing or of another shape, events set aside), without the history position's.
    int GetOpeningDamage() const { return m_openingDamage; }
    // What the check of the file found and left out of the copy opened (opening/WorkingCopy.h).
    const kestrum_opening::CheckFindings& GetCheckFindings() const { return m_checkFindings; }

    // ---- damage met while reading (DatabaseTables.cpp) -----------------------------------------
    // The number of damaged cell versions met since the last call (each version counted once
    // while the store is open).
    int TakeUntoldDamagedCells();
    // The number of damaged cell versions of a layer met since the store opened.
    int GetDamagedCellCount(int layerID);
    // The number of cell versions found naming no layer (SetAsideUnsoundRows).
    int GetCellsWithoutLayer();
    // The number of layer rows left out of the opening because their id is no layer's
    // (GetLayerRowsToOpen).
    int GetLayerRowsWithoutID() const { return m_layerRowsWithoutID; }
    // What is said of the drawing's damage on standard error while it is open: each kind of line
    // bounded (SaidLines.h). SayRestOfDamage says, in a line a kind, what was counted and not said.
    CSaidLines& SaidOfDamage() { return m_saidOfDamage; }
    void SayRestOfDamage();

    // A change that spans several layer rows (the active flag moving from one layer to
    // another, a new layer taking it over) made as one: while an instance lives, the row
    // writes of the thread that made it are held back, and they are written in one
    // transaction when it ends, so that a crash leaves either all of them or none. Nests; the
    // outermost one writes. Reads of the layer table see the rows written before it began.
    class LayerRowsTransaction {
    public:
        explicit LayerRowsTransaction(CDatabase* db);
        ~LayerRowsTransaction();
        LayerRowsTransaction(const LayerRowsTransaction&) = delete;
        LayerRowsTransaction& operator=(const LayerRowsTransaction&) = delete;

    private:
        CDatabase* m_db;
    };
    // Test seam: called inside the transaction after each row it wrote (1, 2, ...).
    typedef void (*LayerRowHook)(int rowsWritten);
    static void SetLayerRowHook(LayerRowHook hook);
    int GetMaxLayerID(bool all);
    int DeleteLayer(int layerID);
    int DeleteLayersInfo();

    // ---- serial texts of text formats and filter lists -------------------------------
    std::string SerialStringDrawingTextFormat(DRAWING_TEXT_FORMAT* format);
    int DecodeStringToDrawingTextFormat(std::string text, DRAWING_TEXT_FORMAT* out);
    std::string SerialStringAlgorithms(const std::vector<_structAlgorithmItem>& filters);
    int DecodeStringToAlgorithms(std::string text, std::vector<_structAlgorithmItem>& out);
    int TEXT_GetText(std::string& out, int layerID, int StrokeID);
    int TEXT_GetFontInfo(std::string& font, int& size, int& encoding, int layerID, int StrokeID);
    int TEXT_GetFormat(DRAWING_TEXT_FORMAT* out, int layerID, int StrokeID);

private:
    typedef std::map<STROKE_POS, CELL_INFO, stroke_cmp> PendingCells;
    // A pending event and the unit it is committed with.
    struct PendingEvent {
        myeventinfo event;
        unsigned long long unit;
    };

    // Runs one statement without results; SQLite's result code.
    int Exec(const char* sql);
    // Prepares a statement; null (and a message with the given prefix) on failure.
    sqlite3_stmt* Prepare(const char* sql, const char* errorPrefix = nullptr);
    // Runs a statement whose single integer result answers a query; `empty` when the
    // result is NULL or there is no row, -1 when the statement fails.
    int QueryInt(const char* sql, std::initializer_list<long long> params, int empty);
    // Runs a write statement with integer parameters under the write lock: 0 or -1.
    int ExecWrite(const char* sql, std::initializer_list<long long> params);
    void CloseConnection();
    bool ProbeWritable();
    // The schema made and an older file upgraded, whole or not at all; a file opened toWrite is
    // found writable. On a file opened to read alone, a step that would write fails (the open is
    // refused).
    int SetupSchema(int cacheSize, bool toWrite);
    int SetupSchemaSteps();
    // Writes taken rows unit by unit, committing after each whole unit (a stroke, a WholeRows)
    // and before one, so that a unit that fails takes no unit before it with it. whole: the
    // batch ends with a unit that has ended; otherwise the transaction is left open for the rest
    // of the unit. wholeUnits: the numbers of the batch's units that are whole units.
    // committedThrough receives the newest unit the batch committed (0 for none): the units up
    // to it are in the file.
    void WriteBatch(PendingCells& cells, std::list<PendingEvent>& events, bool whole,
                    const std::set<unsigned long long>& wholeUnits, unsigned long long& committedThrough);
    // Steps a write statement of the save thread's transaction and resets it: true when it is
    // done; otherwise says why (ReportWriteError) and stops all writing.
    bool StepWrite(sqlite3_stmt* stmt, const char* what);
    // Steps a write statement of the save thread's transaction (or of a savepoint), unless that
    // transaction is gone: on some errors (a full disk, no memory, a failed read) SQLite rolls
    // a transaction back by itself, whichever statement of the shared connection met them, and a
    // write after that would be committed on its own. Checked and stepped under the
    // connection's mutex, so that no statement of another thread comes between.
    // SQLite's result; SQLITE_ABORT_ROLLBACK when the transaction is gone.
    int StepInTransaction(sqlite3_stmt* stmt);
    // Says why a row could not be written (SQLite's message, or that its transaction was rolled
    // back) and stops all writing.
    void ReportWriteError(const char* what, bool rolledBack = false);
    // Marks the store as no longer writable (the first failed write of any kind), with the error
    // GetStoreError gives (STORE_ERROR_WRITE, or STORE_ERROR_CHANGED).
    void NoteWriteFailure(int error = STORE_ERROR_WRITE);
    // The pixels of a version pending, being written, or left unwritten by a failed write, under
    // the queue mutex; null if none.
    const unsigned char* FindQueuedLocked(const STROKE_POS& key) const;
    // Adds to a history map of a layer (all layers for -1) at StrokeID the versions a failed
    // write left unwritten, which the canvas still shows.
    void AddUnwrittenVersions(int StrokeID, int layerID, STROKE_POSXY_MAP& map) const;
    // Nothing pending and nothing being written; under the queue mutex.
    bool SavedLocked() const;

    // ---- whole strokes (under the queue mutex) ------------------------------------------
    // Each row saved gets the number of its unit. Units are numbered in the order they begin;
    // a row saved outside any unit is given a number of its own.
    bool UnitOpenLocked() const { return m_strokeOpen || m_wholeDepth > 0; }
    // The unit of a row saved now (a new one, unless one is open).
    unsigned long long UnitOfNextRowLocked();
    // Begins a whole unit, unless one is open (its rows join that one).
    void OpenUnitLocked();
    // Every unit begun so far has ended: their rows may be taken.
    void SealLocked();
    // After a row was queued: seals it when no unit is open.
    void RowQueuedLocked();
    // Moves the next batch into m_writingCells and events: rows of ended units in unit order,
    // whole units only, about kBatchCells cells and kBatchEvents events (at least one unit);
    // when there are none, the rows of the unit still open. wholeUnits receives the batch's
    // whole units. True when the batch ends with an ended unit.
    bool TakeBatchLocked(std::list<PendingEvent>& events, std::set<unsigned long long>& wholeUnits);
    unsigned long long m_newestUnit = 0;  // the number of the newest unit
    // The numbers of the units begun by a begin event or a WholeRows whose rows are not all
    // taken yet; the others are rows saved outside any unit, each a unit of its own.
    std::set<unsigned long long> m_wholeUnits;
    unsigned long long m_sealedUnit = 0;  // rows of units up to this one may be taken
    bool m_strokeOpen = false;            // a begin event was saved, its end not yet
    int m_wholeDepth = 0;                 // WholeRows alive
    // A WholeRows ended with no row saved after it: whatever the save thread's transaction holds
    // of its unit is committed when the thread next looks (the unit's rows may all have been
    // written before it ended, leaving no row to end it in the file).
    bool m_commitAtUnitEnd = false;
    // Pending rows of the unit still open (numbered above m_sealedUnit).
    size_t m_heldCells = 0;
    size_t m_heldEvents = 0;
    // A transaction of the save thread holds rows of a unit (m_transactionUnit) that had not ended
    // when they were written; it is committed once the unit has ended and its last rows are
    // written. Changed by the save thread under the write lock.
    std::atomic<bool> m_unitInTransaction{false};
    unsigned long long m_transactionUnit = 0;
    // Whether rows of a unit up to `unit` are pending (saved, not yet taken). Under the queue mutex.
    bool PendingThroughLocked(unsigned long long unit) const;
    // The least stroke number and event index among the rows of the unit in the transaction (those
    // earlier batches wrote and those being written): what a copy leaves out while it has not
    // ended. Under the queue mutex.
    void TransactionUnitStartLocked(int& stroke, int& event) const;

    // ---- direct writes (DatabaseDirectWrites.cpp) ---------------------------------------------
    // A write of another thread (a layer row, a delete flag, where the history stands, a cut of
    // the history, a statement of integers) goes straight into the file, in a transaction of its
    // own, or between rows of the save thread's transaction when one is open, and is committed
    // with it. Should that transaction be rolled back (a full disk), the writes that landed in it
    // are made again on their own at once, so that a direct write is kept whatever becomes of the
    // stroke around it. Every direct write goes through DirectWritesLocked, which either writes it,
    // or, when the file does not take it, keeps it in memory for a copy and counts it
    // (UnwrittenEdits) when the canvas shows it whatever the store answers
    // (DirectWrite::KeptWhenUnwritten), or refuses it, the canvas then changing nothing.
    enum class DirectOutcome { Written, Kept, Refused };
    enum class DirectWriteMode {
        New,    // the writes are one change, new: refused or kept when the store no longer writes
        Again,  // writes a rolled-back transaction of the save thread held: made again on their own
                // (also when the store no longer writes), kept otherwise, whatever their kind
    };
    // Makes the writes, one change, under the write lock (the test hook first): 0 when written,
    // -1 when not (kept for a copy, or refused). afterEach, when given, is called after each write
    // made, inside the transaction.
    int DirectWrites(std::vector<kestrum_store::DirectWrite> writes, LayerRowHook afterEach = nullptr);
    DirectOutcome DirectWritesLocked(std::vector<kestrum_store::DirectWrite> writes, DirectWriteMode mode,
                                     LayerRowHook afterEach = nullptr);
    // Runs the test hook of a direct write (SetDirectWriteHook), before the write lock.
    void BeforeDirectWrite();
    // Runs the test hook of a read of the history (SetHistoryReadHook): true when the read fails.
    bool HistoryReadFails();
    // The writes the file did not take: kept (in order, after what is kept already) or refused.
    DirectOutcome KeepOrRefuseLocked(const std::vector<kestrum_store::DirectWrite>& writes, DirectWriteMode mode);
    // Whether a position of the history is among the writes kept for a copy.
    bool KeepsHistoryPosition() const;
    // Notes a direct write made: kept until the save thread's transaction it landed in ends.
    void NoteDirectWriteLocked(const kestrum_store::DirectWrite& write);
    // After the save thread's transaction was rolled back: the direct writes it held, again.
    void RewriteDirectWritesLocked();

    // ---- write transactions -------------------------------------------------------------------
    // Opens a write transaction, once the drawing's file is found as the store's own last write
    // left it and still at its name (StoreFiles.h). False, with
    // nothing left open, the failure said (what: what was to be written) and the store no longer
    // writable, when either fails. Under the write lock.
    bool BeginWriteLocked(const char* what);
    // Whether the drawing's file is no longer as the store's own last write left it: another
    // program wrote it (STORE_ERROR_CHANGED), or its name no longer names it (removed, renamed or
    // replaced: STORE_ERROR_WRITE, as a file taken away). When so, says it and stops all writing.
    bool HeldFileChanged();
    // Commits the save thread's transaction (the units up to through): SQLite's result. Under the
    // write lock.
    int CommitLocked(unsigned long long through);
    // On the save thread, before it takes more rows: the transaction committed once the unit it
    // holds has ended with all its rows written, whatever unit has begun since (a unit that ended
    // never waits for the next one's end). Takes the write lock.
    void CommitEndedUnit();
    // The same under the write lock (a copy commits an ended unit before it reads the file).
    void CommitEndedUnitLocked();
    // A transaction of the save thread is open (its BEGIN up to its COMMIT or ROLLBACK).
    bool m_inSaveTransaction = false;
    // The direct writes made inside it, in order.
    std::vector<kestrum_store::DirectWrite> m_writesInTransaction;

    // ---- what a failed write took with it (under the queue mutex) ---------------------------
    // Rows of the unit being written that earlier batches wrote into the save thread's open
    // transaction: kept until the unit is committed, so that they are not lost from memory when
    // the transaction is rolled back.
    PendingCells m_uncommittedCells;
    std::list<PendingEvent> m_uncommittedEvents;
    // After a batch: sorts the rows it took by what became of them: committed ones (units up to
    // committedThrough) go, those of a unit still being written are kept for its commit, and the
    // rest, when the store can no longer write, are kept as unwritten. Under the queue mutex.
    void SortWrittenRowsLocked(std::list<PendingEvent>& events, unsigned long long committedThrough);
    // The rows kept for a commit that the units up to committedThrough have had go. Under the
    // queue mutex.
    void ForgetCommittedLocked(unsigned long long committedThrough);
    // Gives up the save thread's transaction once the store can no longer write: what it holds is
    // rolled back, the rows earlier batches wrote into it are kept as unwritten, and the direct
    // writes let into it are made again on their own. Under the write lock.
    void AbandonTransactionLocked();
    // Rows given to a store that can no longer write: kept as unwritten when they belong to the
    // unit open at the failure (m_keptUnit). Under the queue mutex.
    void KeepUnwrittenCellLocked(const STROKE_POS& key, int layerID, const unsigned char* data);
    void KeepUnwrittenEventLocked(const myeventinfo& event);
    std::unique_ptr<kestrum_store::UnwrittenRows> m_unwritten;
    // The unit open when the store stopped writing, whose rows are kept until it ends; 0 for none.
    unsigned long long m_keptUnit = 0;
    // EndWriting has ended the save thread: rows are refused.
    bool m_writingEnded = false;
    // True (and the write, a layer's row or delete flag, held back) while the calling thread has a
    // LayerRowsTransaction open.
    bool HoldLayerWrite(const kestrum_store::DirectWrite& write);
    void WriteHeldLayerRows();
    // Guards the three below: the open transaction's depth, its thread and its held writes.
    std::mutex m_layerTransactionMutex;
    int m_layerTransactionDepth = 0;
    std::thread::id m_layerTransactionThread;
    std::vector<kestrum_store::DirectWrite> m_heldLayerWrites;

    sqlite3* m_db = nullptr;
    std::thread m_thread;
    std::mutex m_mutexSignalExit;
    bool m_exitLocked = false;

    // Guards the pending containers and the rows the thread is writing.
    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    // The owner is about to release the exit mutex (under the queue mutex): an idle save thread
    // waits for work or for this, not polling.
    bool m_bExitComing = false;
    PendingCells m_pendingCells;
    // Slots for the queued copies, under the queue mutex.
    std::unique_ptr<kestrum_store::CellPool> m_cellPool;
    std::list<PendingEvent> m_pendingEvents;
    // Rows taken by the save thread and not yet in the file: readers search them too.
    PendingCells m_writingCells;
    std::list<PendingEvent> m_writingEvents;
    SaveThreadHooks m_hooks;                  // under the queue mutex
    std::function<void()> m_directWriteHook;  // under the queue mutex
    std::function<bool()> m_historyReadHook;  // under the queue mutex

    // Serialises transactions of the save thread with direct writes of other threads on
    // the shared connection, so that no write lands inside another's transaction.
    std::mutex m_writeMutex;
    // Threads waiting to write directly; the save thread lets them in between rows.
    std::atomic<int> m_directWriters{0};
    class DirectWriteLock {
    public:
        explicit DirectWriteLock(CDatabase& db);
        ~DirectWriteLock();
        DirectWriteLock(const DirectWriteLock&) = delete;
        DirectWriteLock& operator=(const DirectWriteLock&) = delete;

    private:
        CDatabase& m_db;
    };

    // Statements of the single-cell readers, prepared once and used by one thread at a time
    // (the painting thread and the layers' refresh threads all read cells).
    struct CachedStatement {
        std::mutex mutex;
        sqlite3_stmt* stmt = nullptr;
    };
    CachedStatement m_cellDirectStmt;
    CachedStatement m_cellNewestStmt;
    CachedStatement m_cellChainStmt;
    // Locks a cached statement, preparing it the first time; get() is null when it cannot be
    // prepared. The statement is reset and its bindings cleared on release.
    class StatementLease {
    public:
        StatementLease(CDatabase& db, CachedStatement& cached, const char* sql, const char* errorPrefix);
        ~StatementLease();
        StatementLease(const StatementLease&) = delete;
        StatementLease& operator=(const StatementLease&) = delete;
        sqlite3_stmt* get() const { return m_lock.owns_lock() ? m_cached.stmt : nullptr; }
        // Lets the statement go before the lease ends (it is reset; get() is null after).
        void Release();

    private:
        CachedStatement& m_cached;
        std::unique_lock<std::mutex> m_lock;
    };
    void FinalizeCachedStatements();

    sqlite3_stmt* m_insertCell = nullptr;  // save thread only
    // The save thread's encoder of the batch it writes.
    std::unique_ptr<kestrum_store::CellBatchEncoder> m_encoder;
    sqlite3_stmt* m_insertEvent = nullptr;  // save thread only

    // ---- chains of cell versions -----------------------------------------------------------
    // A version is stored against the previous version of its cell (DatabaseChains.cpp). The
    // save thread stores a row against its previous version when nothing in the file can be
    // stored against the row's key: its stroke number is above every stored one, or it writes
    // again the newest version of its cell that the thread itself wrote. Any other row rewrites
    // history: it stands alone, and the versions stored against the row it replaces are made
    // to stand alone first.
    typedef const PendingCells::value_type* BatchRow;
    // Brings what the save thread knows of the file up to date after a cut of the history.
    void RefreshChainKnowledge();
    // Splits a batch into rows to store against their previous versions and rows that
    // rewrite history, and plans the former's encoding. A row is stored against an earlier row of
    // the batch only when that row's unit is committed before or with its own.
    void PlanBatch(const PendingCells& cells, std::vector<BatchRow>& chained, std::vector<BatchRow>& rewrites,
                   std::vector<kestrum_store::CellEncodeJob>& jobs);
    // The newest stored version of a cell of a layer below a stroke number, as the blobs of its
    // chain for the job's base; false when there is none.
    bool FetchPreviousVersion(int layerID, int x, int y, int below, kestrum_store::CellEncodeJob& job);
    // Writes a row that rewrites history (under the write lock, in the batch's transaction).
    bool WriteRewriteLocked(const STROKE_POS& key, const CELL_INFO& info);
    // Stores an existing version again, standing alone (under the write lock).
    bool StandAloneLocked(int stroke, int x, int y, const unsigned char* cell, kestrum_store::CellEncoder& encoder);
    // Counts cuts of the history (deleted or rewritten rows), under the write lock.
    std::atomic<unsigned> m_cutGeneration{0};
    unsigned m_knownGeneration = ~0u;  // save thread only: the cut the thread last caught up with
    long long m_fileMaxStroke = 0;     // save thread only: no stored version is above it
    std::unique_ptr<kestrum_store::RecentVersions> m_recent;    // save thread only
    std::unique_ptr<kestrum_store::CellEncoder> m_soloEncoder;  // save thread only
    // Set by the save thread when it starts, for debug-build checks that the members marked
    // "save thread only" are used by it alone.
    std::thread::id m_saveThreadId;
    // The file the check held open for the store, which the store's connection reads and writes
    // (open for as long as the connection is), and the same file on another description that
    // holds the lock of a drawing open in place (DatabaseLocks.h) for the store's life.
    std::unique_ptr<kestrum_files::HeldDrawing> m_held;
    std::unique_ptr<kestrum_files::HeldDrawing> m_inPlace;
    // Refuses the drawing at path where another store holds it open (DrawingHeldElsewhere): true,
    // with m_openError said, when it is refused.
    bool HeldElsewhere(const char* path);
    // One attempt of OpenDB at opening the checked file.
    int OpenChecked(const char* path, int cacheSize, const kestrum_opening::InPlaceCheck& checked);

    // Reading a stored version: the blob of version (stroke, x, y) from the file, and its layer
    // when asked; false when there is no such row.
    bool FetchCellBlob(int stroke, int x, int y, std::vector<unsigned char>& blob, int* layerID = nullptr);
    // The blobs of the chain of the newest stored version of a cell of a layer at or below
    // stroke (exact: of that version only), from one walk down the layer's versions of the cell;
    // head receives its stroke number. False when there is no such version. A chain whose bases
    // are not all there comes back short, and reads as a damaged cell.
    bool FetchChain(int layerID, int x, int y, int stroke, bool exact, int& head, kestrum_store::CellBlobArena& arena,
                    std::vector<kestrum_store::CellBlobRef>& chain);
    // Decodes a stored blob of version (stroke, x, y) through its chain (out null: only checks
    // it); a damaged version is reported and gives false. The version's layer, when known, spares
    // a read of a version stored against its base.
    bool DecodeStoredCell(int stroke, int x, int y, const void* blob, int bytes, unsigned char* out, int layerID = -1);
    // Counts (once) and reports a damaged version read from the file; its layer is looked up
    // when not given.
    void NoteDamagedCell(int stroke, int x, int y, size_t bytes, int layerID);
    std::mutex m_damageMutex;
    CSaidLines m_saidOfDamage;
    std::set<std::tuple<int, int, int>> m_damagedVersions;  // (stroke, x, y), under m_damageMutex
    std::map<int, int> m_damagedCellsByLayer;               // under m_damageMutex
    int m_untoldDamagedCells = 0;                           // under m_damageMutex
    int m_cellsWithoutLayer = 0;                            // under m_damageMutex
    int m_layerRowsWithoutID = 0;
    // Refuses, with the reason in m_openError, a database that is not a drawing (a file without
    // tables is a new document); a table of the store that another object replaced, or that is of
    // another shape (ShapeOf), is damage: one of another shape is set aside under a name of its
    // own and made again as the store makes it, with the rows it holds that it can take. 0 or -1.
    // DatabaseTables.cpp.
    int RepairStoreTables();
    // Notes a table of the store found missing or of another shape (a damaged document).
    void NoteDamagedTable(const kestrum_files::StoreTable& table, const std::string& what);
    // At opening, after the schema is made: cell versions and events whose numbers are of another
    // type or out of range are set aside (MoveRowsAside) and counted, cell versions with their
    // layer's damage; 0, or -1 (with m_openError) when they cannot be read or moved.
    // DatabaseRows.cpp.
    int SetAsideUnsoundRows();
    // A name base + kSetAsideMark + n (StoreAccess.h) that no schema object of the file has; "" for none.
    std::string FreeAsideName(const std::string& base);
    // Moves the rows of the table into the set-aside table `aside` (made, with a free name, when
    // empty); false when they cannot be.
    bool MoveRowsAside(const char* table, const std::vector<long long>& rowids, std::string& aside);
    // Gives the cell version of the row its key back when its check proves it to be a version that
    // later versions of the layer (at `at`, when known) are stored against; false when it is none.
    bool RestoreCellKey(long long rowid, int layerID, const STROKE_POSXY* at);
    kestrum_opening::CheckFindings m_checkFindings;
    int m_openingDamage = 0;

    // Whether table HistoryPosition exists: -1 not yet known, 0 no, 1 yes.
    // (Forgotten by the save thread when a transaction that made the table is rolled back.)
    std::atomic<int> m_historyPositionTable{-1};
    bool HasHistoryPositionTable();
    // Set at opening when the table HistoryPosition was of another shape (it is set aside) or
    // something else took its name (RepairStoreTables).
    bool m_historyPositionDamaged = false;
    // Whether an undo or a redo leaves the cursor there, in a log whose newest event is newest.
    bool IsHistoryStop(int cursor, int newest);
    // The newest event in effect (SetEventsInEffect).
    std::atomic<int> m_eventsInEffect{INT_MAX};
    // What ReadNewestLayerEvents read: its classes, the events in effect then, and the newest
    // event of each class for each layer id that has one.
    struct NewestLayerEvents {
        std::set<int> classes;
        int inEffect = INT_MAX;
        std::map<std::pair<int, int>, myeventinfo> events;  // (class, layer id) -> event
    };
    std::unique_ptr<NewestLayerEvents> m_newestLayerEvents;
    // What ReadLayerHistories read: its stroke number, and for each layer id with cells its
    // newest stroke and its history map there (handed out, moved, at most once).
    struct LayerHistories {
        int stroke = INT_MAX;
        std::map<int, std::pair<int, STROKE_POSXY_MAP>> layers;
    };
    std::unique_ptr<LayerHistories> m_layerHistories;

    std::function<void(const CopyStepInfo&)> m_copyHook;  // SetCopyHook

    std::atomic<int> m_storeError{STORE_OK};
    std::string m_openError;
    char m_fileName[512] = {0};
};
