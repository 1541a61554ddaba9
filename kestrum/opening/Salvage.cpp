// Copying what can be read of a damaged database into a fresh one (see Salvage.h). A
// table is read in the order of its row ids; where a row cannot be read, the next row id is asked
// for alone: a row whose own content is damaged is passed over, and where no row id beyond can be
// reached (a damaged page of the table's tree) the first row id from which reading goes on is
// searched for, doubling the distance, then halving it.
#include "kestrum/opening/Salvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_opening {

using kestrum_store::ColumnText;
using kestrum_store::Statement;

namespace {

struct SchemaObject {
    std::string type, name, table, sql;
};

bool StartsWithWords(const std::string& sql, const char* a, const char* b) {
    const std::string words = std::string(a) + " " + b;
    return sqlite3_strnicmp(sql.c_str(), words.c_str(), int(words.size())) == 0;
}

// The schema of source; false when it cannot be read even with its errors passed over.
bool ReadSchema(sqlite3* source, std::vector<SchemaObject>& objects) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        objects.clear();
        if (attempt == 1) {
            // A definition SQLite cannot parse keeps it from reading any table; passed over, the
            // others can be read (nothing is written through this connection).
            sqlite3_db_config(source, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
            sqlite3_exec(source, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        }
        Statement st(source, "SELECT type, name, tbl_name, sql FROM sqlite_master");
        if (!st.ok()) continue;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            objects.push_back(
                {ColumnText(st.get(), 0), ColumnText(st.get(), 1), ColumnText(st.get(), 2), ColumnText(st.get(), 3)});
        if (rc == SQLITE_DONE) return true;
    }
    return false;
}

// The columns of a table that take values (generated ones do not).
std::vector<std::string> ColumnsOf(sqlite3* db, const std::string& table) {
    std::vector<std::string> names;
    Statement st(db, "SELECT name FROM pragma_table_info(?)");
    if (!st.ok()) return names;
    sqlite3_bind_text(st.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (st.step() == SQLITE_ROW) names.push_back(ColumnText(st.get(), 0));
    return names;
}

// The row ids tried one by one after a row that cannot be found by its own.
const int kNudges = 64;

// Reads one table of source into the table of the same name in destination.
class TableCopier {
public:
    TableCopier(sqlite3* source, sqlite3* destination, const std::string& table, SalvageReport& report)
        : m_destination(destination), m_report(report) {
        std::vector<std::string> into = ColumnsOf(destination, table);
        std::vector<std::string> from = ColumnsOf(source, table);
        std::string list, marks;
        for (const std::string& c : into) {
            bool readable = false;
            for (const std::string& f : from) readable = readable || sqlite3_stricmp(f.c_str(), c.c_str()) == 0;
            if (!readable) continue;
            list += (list.empty() ? "" : ", ") + QuotedName(c);
            marks += marks.empty() ? "?" : ", ?";
            ++m_columns;
        }
        if (m_columns == 0) return;
        const std::string name = "main." + QuotedName(table);
        m_select.reset(new Statement(
            source,
            ("SELECT rowid, " + list + " FROM " + name + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid").c_str()));
        m_probe.reset(new Statement(
            source, ("SELECT rowid FROM " + name + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid LIMIT 1").c_str()));
        m_one.reset(
            new Statement(source, ("SELECT " + list + " FROM " + name + " NOT INDEXED WHERE rowid = ?").c_str()));
        m_whole.reset(new Statement(source, ("SELECT " + list + " FROM " + name).c_str()));
        m_insert.reset(new Statement(
            destination, ("INSERT OR IGNORE INTO " + name + "(" + list + ") VALUES(" + marks + ")").c_str()));
        m_drop.reset(new Statement(destination, ("DELETE FROM " + name + " WHERE rowid = ?").c_str()));
    }

    // The number of rows copied.
    long long Copy() {
        if (m_columns == 0 || !m_insert->ok()) return 0;
        if (!m_select->ok() || !m_probe->ok()) return CopyWithoutRowIds();
        const int64_t top = std::numeric_limits<int64_t>::max();
        long long copied = 0;
        int64_t from = std::numeric_limits<int64_t>::min();  // the next row id to read, at least
        int64_t unreadable = from;                           // the last row found that could not be read
        int nudges = 0;
        for (;;) {
            sqlite3_stmt* st = m_select->get();
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, from);
            int rc;
            int read = 0;
            int64_t last = from, beforeLast = from;
            sqlite3_int64 lastWritten = 0;  // the copy's row id of the last row written, 0 for none
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                ++read;
                beforeLast = last;
                last = sqlite3_column_int64(st, 0);
                lastWritten = 0;
                if (Insert(st, 1)) {
                    ++copied;
                    // (a row whose key the copy holds already is not written again)
                    if (sqlite3_changes(m_destination) == 1) lastWritten = sqlite3_last_insert_rowid(m_destination);
                } else {
                    ++m_report.rowsLost;
                }
            }
            sqlite3_reset(st);
            if (rc == SQLITE_DONE) return copied;
            if (read > 0) nudges = 0;
            if (read >= 2 && last > beforeLast + 1) {
                // A row whose id jumped right before the reading failed may be one whose id was
                // damaged (a cell out of order): it is taken back, and reading goes on after the
                // row before it.
                if (lastWritten != 0 && DropWritten(lastWritten)) --copied;
                from = beforeLast + 1;
            } else if (read > 0) {
                if (last == top) return copied;
                from = last + 1;
            }
            // The row from `from` on cannot be read: its own content, or the pages on the way to it.
            int64_t next = 0;
            rc = Probe(from, &next);
            if (rc == SQLITE_DONE) return copied;
            if (rc == SQLITE_ROW) {
                // Reading on from a row can fail at the next one (a cell out of order): the row is
                // read by itself first.
                if (CopyOne(next)) {
                    ++copied;
                } else {
                    if (next != unreadable) ++m_report.rowsLost;
                    unreadable = next;
                    // A row that cannot be found by its own id may hold a damaged one, out of order:
                    // the row ids before it are tried a few at a time before reading goes on after it.
                    if (next > from && ++nudges <= kNudges) {
                        ++from;
                        continue;
                    }
                }
                nudges = 0;
                if (next == top) return copied;
                from = next + 1;
                continue;
            }
            ++m_report.stretchesLost;
            if (!SkipUnreadable(from)) return copied;
        }
    }

private:
    // Asks for the first row id at or above `from`: SQLITE_ROW (with it in next), SQLITE_DONE
    // when there is none, or the error met on the way.
    int Probe(int64_t from, int64_t* next = nullptr) {
        sqlite3_stmt* st = m_probe->get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, from);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && next != nullptr) *next = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        return rc;
    }

    // Takes back a row written to the copy (by its row id there).
    bool DropWritten(sqlite3_int64 rowid) {
        sqlite3_stmt* st = m_drop->get();
        if (st == nullptr) return false;
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, rowid);
        const bool dropped = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(m_destination) == 1;
        sqlite3_reset(st);
        return dropped;
    }

    // Copies the row of the row id by itself; false when it cannot be read or written.
    bool CopyOne(int64_t rowid) {
        sqlite3_stmt* st = m_one->get();
        if (st == nullptr) return false;
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, rowid);
        const bool read = sqlite3_step(st) == SQLITE_ROW;
        const bool copied = read && Insert(st, 0);
        sqlite3_reset(st);
        return copied;
    }

    // Moves `from` (a row id that cannot be reached) to the first one from which the table can
    // be read again; false when there is none. Distances are counted in 128 bits: they span the
    // whole range of row ids.
    bool SkipUnreadable(int64_t& from) {
        typedef __int128 Wide;
        const Wide top = std::numeric_limits<int64_t>::max();
        auto readable = [this](Wide at) {
            const int rc = Probe(int64_t(at));
            return rc == SQLITE_ROW || rc == SQLITE_DONE;
        };
        Wide failed = from, reached = from;
        for (Wide step = 1;; step *= 2) {
            reached = std::min(failed + step, top);
            if (readable(reached)) break;
            if (reached == top) return false;
            failed = reached;
        }
        while (reached - failed > 1) {
            const Wide middle = failed + (reached - failed) / 2;
            if (readable(middle))
                reached = middle;
            else
                failed = middle;
        }
        from = int64_t(reached);
        return true;
    }

    // Writes the row the statement holds (its values from firstColumn on); false when it cannot be.
    bool Insert(sqlite3_stmt* row, int firstColumn) {
        sqlite3_stmt* ins = m_insert->get();
        for (int i = 0; i < m_columns; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(row, firstColumn + i));
        const int rc = sqlite3_step(ins);
        sqlite3_reset(ins);
        sqlite3_clear_bindings(ins);
        return rc == SQLITE_DONE;
    }

    // A table without row ids is read in one pass, up to the first row that cannot be read.
    long long CopyWithoutRowIds() {
        if (!m_whole->ok()) return 0;
        long long copied = 0;
        int rc;
        while ((rc = m_whole->step()) == SQLITE_ROW) {
            if (Insert(m_whole->get(), 0))
                ++copied;
            else
                ++m_report.rowsLost;
        }
        if (rc != SQLITE_DONE) ++m_report.stretchesLost;
        return copied;
    }

    sqlite3* m_destination;
    SalvageReport& m_report;
    int m_columns = 0;
    std::unique_ptr<Statement> m_select, m_probe, m_one, m_whole, m_insert, m_drop;
};

}  // namespace

int SalvageDatabase(sqlite3* source, sqlite3* destination, SalvageReport& report, std::string& why) {
    std::vector<SchemaObject> objects;
    if (!ReadSchema(source, objects)) {
        why = std::string("the drawing is damaged beyond reading (its list of tables cannot be read: ") +
              sqlite3_errmsg(source) + ")";
        return -1;
    }
    if (sqlite3_exec(destination, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("the copy cannot be written: ") + sqlite3_errmsg(destination);
        return -1;
    }
    std::vector<std::string> made;
    for (const SchemaObject& o : objects) {
        if (o.type != "table" || sqlite3_strnicmp(o.name.c_str(), "sqlite_", 7) == 0) continue;
        if (StartsWithWords(o.sql, "CREATE", "VIRTUAL")) {
            report.leftOut.push_back("virtual table " + o.name);
            continue;
        }
        bool createdAsStored = sqlite3_exec(destination, o.sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        const StoreTable* store = FindStoreTable(o.name.c_str());
        // A store table whose definition cannot be made again is made as the store makes it.
        if (!createdAsStored && store != nullptr)
            createdAsStored = sqlite3_exec(destination, store->create, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!createdAsStored) {
            report.tablesLost.push_back(o.name);
            continue;
        }
        made.push_back(o.name);
        const long long stretchesBefore = report.stretchesLost;
        const long long copied = TableCopier(source, destination, o.name, report).Copy();
        report.rowsCopied += copied;
        if (copied == 0 && report.stretchesLost > stretchesBefore) report.tablesLost.push_back(o.name);
    }
    for (const SchemaObject& o : objects) {
        if (o.type == "index") {
            // The store makes its own indexes; those of other tables come again when they can.
            if (o.sql.empty() || FindStoreTable(o.table.c_str()) != nullptr ||
                FindStoreTable(o.name.c_str()) != nullptr)
                continue;
            bool tableMade = false;
            for (const std::string& m : made) tableMade = tableMade || m == o.table;
            if (tableMade) sqlite3_exec(destination, o.sql.c_str(), nullptr, nullptr, nullptr);
        } else if (o.type == "trigger" || o.type == "view") {
            report.leftOut.push_back(o.type + " " + o.name);
        }
    }
    if (sqlite3_exec(destination, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("the copy cannot be written: ") + sqlite3_errmsg(destination);
        sqlite3_exec(destination, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return 0;
}

}  // namespace kestrum_opening
