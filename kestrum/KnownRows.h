// What the store knows its drawing's file holds, table by table: the number of cells of each
// stroke, the index of each event, and each layer's row, as the store's own connection last saw
// them while the file was its own (at the open, then at each of its commits). Another program may
// delete rows, rename a column or write another file over the drawing; a copy made from the file
// afterwards is made only when the file still holds exactly this (Differs), so that a copy said
// made never holds less than the store wrote. Cheap to keep: a commit reads again only the count of
// the strokes it wrote (an index's range), or, after a cut of the history, the whole counts.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace kestrum_store {

struct DirectWrite;

class KnownRows {
public:
    // Reads what db holds now, the file being the store's own. False (nothing known, so no file
    // that changed under the store will pass Differs) when it cannot be read.
    bool ReadAll(sqlite3* db);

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
        std::set<long long> events;                     // EventIndex
        std::vector<std::string> layers;                // each layer row's values, typed, in key order
        std::vector<std::vector<std::string>> columns;  // of each store table that every drawing has
    };
    static bool ReadCells(sqlite3* db, std::map<int, long long>& cells);
    static bool ReadEvents(sqlite3* db, std::set<long long>& events);
    static bool ReadLayers(sqlite3* db, std::vector<std::string>& layers);
    static bool ReadColumns(sqlite3* db, std::vector<std::vector<std::string>>& columns);

    Snapshot m_known;
    // The open transaction's: what it touched, and what Settle read of it.
    std::set<int> m_touchedStrokes;
    std::set<long long> m_touchedEvents;
    bool m_touchedLayers = false;
    bool m_touchedAll = false;  // a statement of the history (a cut): everything is read again
    bool m_settled = false;
    Snapshot m_next;
};

}  // namespace kestrum_store
