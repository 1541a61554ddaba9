// What the canvas shows that a document's file does not hold: the rows of the strokes and edits
// a failed write took with it (the unit it failed in, the units queued after it, the rest of a
// stroke painted on as it was begun), the direct writes (layer rows, where the history stands,
// cuts of the history) that landed in a transaction of the save thread that was rolled back and
// could not be made again on their own, and the layer rows and delete flags that the file did
// not take (the canvas shows them whatever the store answers). Kept in memory so that a copy
// saved afterwards holds what is shown, and counted so that the host can tell the painter what
// the file lacks.
#pragma once

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kestrum/store/Database.h"
#include "kestrum/store/EventInfo.h"

namespace kestrum_store {

// A write made straight into the file by a thread other than the save thread, kept to be made
// again: on its own, after the transaction of the save thread it landed in was rolled back, or in
// a copy, when even that failed.
struct DirectWrite {
    enum class Kind {
        LayerRow,         // row: a layer's whole row, inserted or replaced
        DeleteFlag,       // row.layerID, row.bDelete: a layer's delete flag
        HistoryPosition,  // params: the cursor and the newest event when it was stored; none: the
                          // document stands at the end of its log (the stored position forgotten)
        Statement,        // sql with integer params, on `table`: nothing to change when it is gone
    };
    Kind kind = Kind::Statement;
    qv_layer_info row{};
    std::string sql;
    const char* table = nullptr;
    std::vector<long long> params;
    // Made as one change with the write before it (layer rows made as one, the statements of a
    // cut of the history).
    bool sameChange = false;
    // Made while a WholeRows unit was open (the layer rows of an import, a layer copy or a
    // conversion): part of that unit, committed with its rows or, should their transaction be
    // rolled back, kept with them for a copy and counted with them, never made on its own.
    bool ofUnit = false;

    // Whether the write, should the file not take it, is kept for a copy (and counted) rather
    // than refused: what the canvas shows whatever the store answers (a layer's row or delete
    // flag). Where the history stands, and a statement (a cut of the history, say), are refused,
    // and the canvas changes nothing: an undo or redo is not taken.
    bool KeptWhenUnwritten() const { return kind == Kind::LayerRow || kind == Kind::DeleteFlag; }
};

// The writes of each kind: a layer's whole row; its delete flag; where the history stands (the
// cursor and the newest event); that it stands at the end of its log; a statement with integer
// parameters, on table when given (nothing to change when it is gone).
DirectWrite LayerRowWrite(const qv_layer_info& row);
DirectWrite DeleteFlagWrite(int layerID, int bDelete);
DirectWrite HistoryPositionWrite(int cursor, int newest);
DirectWrite HistoryAtItsEndWrite();
DirectWrite StatementWrite(const char* sql, std::vector<long long> params, const char* table = nullptr);

// Makes the write on db, inside whatever transaction db has open. SQLITE_OK, or SQLite's result.
int ApplyDirectWrite(sqlite3* db, const DirectWrite& write);

// The rows and writes the file does not hold.
struct UnwrittenRows {
    // Each cell version with its layer and pixels (CELL_BYTES); a later save of a key replaces it.
    struct Cell {
        int layerID = 0;
        std::vector<unsigned char> data;
    };
    std::map<STROKE_POS, Cell, stroke_cmp> cells;
    // Keys given after the failure (the stroke under way painted on): newer than any version of
    // the same key that the save thread still held then (taken, queued or in its transaction),
    // which it sorts out afterwards and which must not replace them.
    std::set<STROKE_POS, stroke_cmp> givenAfterTheFailure;
    std::vector<myeventinfo> events;  // in the order they were saved
    std::vector<DirectWrite> writes;  // in the order they were made

    bool empty() const { return cells.empty() && events.empty() && writes.empty(); }
    // A version the save thread held (saved before the failure): kept unless the key was given
    // again after it.
    void AddCell(const STROKE_POS& key, int layerID, const unsigned char* data);
    // A version given after the failure: the newest of its key.
    void AddNewestCell(const STROKE_POS& key, int layerID, const unsigned char* data);
    // The edits they make, each once: each stroke number of their cells and stroke events, each
    // text, background or filter change, and each change of direct writes (a layer's change is
    // counted by its rows, not by its event).
    int Edits() const;
};

// Writes the rows and then the writes into the copy db (its store tables made), inside whatever
// transaction it has open; cells stand alone. SQLITE_OK, or SQLite's result.
int WriteUnwrittenRows(sqlite3* db, const UnwrittenRows& rows);

}  // namespace kestrum_store
