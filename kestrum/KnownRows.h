// What the store knows its drawing's file holds, table by table: the number of cells of each
// stroke, the index of each event, and each layer's row, as the store's own connection last saw
// them while the file was its own (at the open, then at each of its commits). Another program may
// delete rows, rename a column or write another file over the drawing; a copy made from the file
// afterwards is made only when the file still holds exactly this (Differs), so that a copy said
// made never holds less than the store wrote. Cheap to keep: the open reads the layer rows once
// for the canvas and for this record (TakeLayers), and the history's indexes, kept as runs, from
// the count and the ends of its table when they are one span; a commit reads again only the count
// of the strokes it wrote (an index's range) and the rows of the layers it wrote, or, after a cut
// of the history, everything.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kestrum/IndexRuns.h"

struct sqlite3;

namespace kestrum_store {

struct DirectWrite;
class RowValues;

class KnownRows {
public:
    // A layer row: its layerID (when an integer) and its values, typed, in the table's order.
    struct LayerRow {
        long long id = 0;
        std::string values;
        bool operator==(const LayerRow& o) const { return id == o.id && values == o.values; }
    };
    using LayerRows = std::vector<LayerRow>;

    // Reads what db holds now, the file being the store's own. False (nothing known, so no file
    // that changed under the store will pass Differs) when it cannot be read. With layersLater the
    // layer rows are left to TakeLayers (the open reads them anyway) or, failing that, to the next
    // commit.
    bool ReadAll(sqlite3* db, bool layersLater = false);

    // The layer rows are still to be read.
    bool LayersPending() const { return m_known.known && m_known.layersPending; }
    // Adds a row of the layer table to rows: the values of its columns, every one, in the table's
    // order (as the store makes it).
    static void AddLayerRow(const RowValues& values, LayerRows& rows);
    // The layer rows read on db, in layerID order, with no transaction of the store open on it and
    // none begun since (its write lock held): taken as known when they are still pending and no
    // other program committed to the file since ReadAll.
    void TakeLayers(sqlite3* db, LayerRows&& rows);

    // Rows written in the transaction open on the store's connection.
    void WroteCell(int strokeID) { m_touchedStrokes.insert(strokeID); }
    void WroteEvent(long long eventIndex) { m_touchedEvents.insert(eventIndex); }
    void Wrote(const DirectWrite& write);

    // Inside that transaction, just before its COMMIT: reads what it changed. After the COMMIT,
    // Committed (what was read is known from now on) or RolledBack (it is not).
    void Settle(sqlite3* db);
    void Committed();
    void RolledBack();

    // What db's file, read on db (inside a read transaction, so that it is one state), lacks or holds
    // besides what is known, as a sayable phrase ("the cells of stroke 4", "event 12"); "" when it
    // holds exactly that.
    std::string Differs(sqlite3* db) const;

private:
    struct Snapshot {
        bool known = false;
        std::map<int, long long> cells;                 // StrokeID -> cells
        IndexRuns events;                               // EventIndex
        bool layersPending = false;                     // ReadAll's layersLater, until the layers are read
        bool layersKeyed = true;                        // every layerID an integer, each once: a row can be read alone
        LayerRows layers;                               // in layerID order
        std::vector<std::vector<std::string>> columns;  // of each store table that every drawing has
    };
    static bool ReadCells(sqlite3* db, std::map<int, long long>& cells);
    // With fromItsEnds, a table that keeps its rows by their index, and whose count of rows is the
    // span from its least index to its greatest, is taken as that span, its rows unread.
    static bool ReadEvents(sqlite3* db, IndexRuns& events, bool fromItsEnds);
    // Every layer row (where is empty), or those of one layerID (where binds it).
    static bool ReadLayers(sqlite3* db, LayerRows& layers, const long long* where = nullptr);
    static bool ReadColumns(sqlite3* db, std::vector<std::vector<std::string>>& columns);
    static bool Keyed(const LayerRows& layers);
    static long long DataVersion(sqlite3* db);

    Snapshot m_known;
    long long m_versionRead = -1;  // PRAGMA data_version when ReadAll read the file
    // The open transaction's: what it touched, and what Settle read of it.
    std::set<int> m_touchedStrokes;
    std::set<long long> m_touchedEvents;
    std::set<long long> m_touchedLayers;  // layerIDs
    bool m_touchedAll = false;            // a statement of the history (a cut): everything is read again
    bool m_settled = false;
    Snapshot m_next;
    // The rows Settle read of the touched layers (none: the layer has no row now); with
    // m_next.layers read whole instead when m_nextLayersWhole.
    std::map<long long, LayerRows> m_nextLayerRows;
    bool m_nextLayersWhole = false;
};

}  // namespace kestrum_store
