// The store's watch over an open drawing's file (SchemaWatch.h): the count of others' commits, the
// schema cookie, the stored definitions, and the list of objects judged by what the store makes
// (Schema.h) when the cookie moved.
#include "kestrum/opening/SchemaWatch.h"

#include <sqlite3.h>

#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/Findings.h"
#include "kestrum/opening/Names.h"
#include "kestrum/opening/ObjectList.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/Schema.h"
#include "kestrum/opening/StoreAccess.h"

namespace kestrum_opening {

namespace {

// The prefix of the indexes SQLite makes itself for a table's key.
const char kKeyIndexPrefix[] = "sqlite_autoindex_";

// The prefix of the statistics tables SQLite's ANALYZE makes (the query planner follows them).
const char kStatisticsPrefix[] = "sqlite_stat";

// What of one entry of the list is not the store's, or reaches into the store's tables; "" for
// neither.
std::string Foreign(sqlite3* db, const ListedObject& entry) {
    const std::string named = SayableName(entry.type) + " " + SayableName(entry.name);
    // (a name that holds a NUL or another control byte is none of the store's, and would be read
    // short where it is taken as a C string)
    if (SameName(entry.type, "table")) {
        if (const StoreTable* t = FindStoreTable(entry.name)) {
            std::string why;
            return ShapeOf(db, *t, &why) == TableShape::Store ? std::string() : named + ", " + why;
        }
        if (SameName(entry.name, kFindingsTableName))
            return IsFindingsTable(db, entry.name) ? std::string() : named + ", which is no table of findings";
        if (!IsPlainName(entry.name) || NameBeginsWith(entry.name, kStatisticsPrefix)) return named;
        // The tables rows were set aside into, and any other table: the store writes none of them.
        return std::string();
    }
    if (SameName(entry.type, "index")) {
        if (!entry.defined && NameBeginsWith(entry.name, kKeyIndexPrefix)) return std::string();
        if (const StoreIndex* own = FindStoreIndex(entry.name))
            return IsStoreIndexAsMade(db, *own, entry.table) ? std::string() : named + ", not as the store makes it";
        // No other index may sit on a table the store writes or reads, or take one's name.
        const bool onTheStore = FindStoreTable(entry.table) != nullptr || SameName(entry.table, kFindingsTableName) ||
                                FindStoreTable(entry.name) != nullptr;
        return onTheStore || !IsPlainName(entry.name) ? named + " on " + SayableName(entry.table) : std::string();
    }
    // Triggers, views and anything else: the store makes none.
    return named;
}

}  // namespace

std::string ForeignToTheStore(sqlite3* db) {
    const ObjectList list(db);
    if (!list.Read()) return "its list of tables cannot be read (" + Sayable(sqlite3_errmsg(db)) + ")";
    for (const ListedObject& entry : list.Entries()) {
        std::string what = Foreign(db, entry);
        if (!what.empty()) return what;
    }
    // The tables every drawing has: gone, the store's writes would go nowhere.
    for (const StoreTable* t : {&kLayerTable, &kStrokesTable, &kEventsTable})
        if (list.Find("table", t->name) == nullptr) return std::string("its table ") + t->name + " is gone";
    return std::string();
}

Definitions DefinitionsOf(sqlite3* db) {
    Definitions d;
    const ObjectList list(db);
    if (!list.Read()) return d;
    for (const ListedObject& entry : list.Entries()) {
        d.entries.push_back(entry.type);
        d.entries.push_back(entry.name);
        d.entries.push_back(entry.table);
        d.entries.push_back(DefinitionOf(db, entry));
    }
    d.read = true;
    return d;
}

std::string DefinitionChange(const Definitions& before, const Definitions& now) {
    if (!now.read) return "its list of tables cannot be read";
    const auto named = [](const std::vector<std::string>& e, size_t i) {
        return SayableName(e[i]) + " " + SayableName(e[i + 1]);
    };
    // Objects are listed in the order they were made: the first place where the lists part says
    // what changed there.
    const std::vector<std::string>& a = before.entries;
    const std::vector<std::string>& b = now.entries;
    for (size_t i = 0; i < a.size() || i < b.size(); i += 4) {
        if (i >= a.size()) return named(b, i) + " was added";
        if (i >= b.size()) return named(a, i) + " is gone";
        const bool same = a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2];
        if (!same) return named(a, i) + " is gone or another object took its place";
        if (a[i + 3] != b[i + 3]) return named(a, i) + " is defined otherwise";
    }
    return std::string();
}

SchemaWatch::SchemaWatch(sqlite3* db) : m_db(db) {
    // Read together, in one transaction (a read of its own where none is open): the file as the
    // store left it.
    const kestrum_store::OneState together(m_db);
    if (!together.ok()) return;
    m_definitions = DefinitionsOf(m_db);
    m_known = m_definitions.read && ReadPragma(m_cookieStatement, "PRAGMA schema_version", m_cookie) &&
              ReadPragma(m_dataVersionStatement, "PRAGMA data_version", m_dataVersion);
}

SchemaWatch::~SchemaWatch() = default;

bool SchemaWatch::ReadPragma(std::unique_ptr<kestrum_store::Statement>& st, const char* sql, long long& value) {
    if (st == nullptr) st.reset(new kestrum_store::Statement(m_db, sql));
    const int rc = st->ok() ? st->step() : sqlite3_errcode(m_db);
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(st->get(), 0);
    if (st->ok()) sqlite3_reset(st->get());
    if (rc == SQLITE_ROW) return true;
    st.reset();
    return false;
}

bool SchemaWatch::OnlyOwn(std::string& why, bool* rowsToJudge) {
    if (rowsToJudge != nullptr) *rowsToJudge = false;
    long long cookie = 0;
    long long dataVersion = 0;
    if (!ReadPragma(m_cookieStatement, "PRAGMA schema_version", cookie) ||
        !ReadPragma(m_dataVersionStatement, "PRAGMA data_version", dataVersion)) {
        why = "its schema cookie cannot be read (" + Sayable(sqlite3_errmsg(m_db)) + ")";
        return false;
    }
    if (m_changed) {
        why = "it was changed before";
        return false;
    }
    if (!m_known) {
        why = "what it held at the open cannot be read";
        return false;
    }
    const bool forgot = m_forgot;
    m_forgot = false;
    const bool othersCommitted = dataVersion != m_dataVersion;
    if (!othersCommitted && !forgot && cookie == m_cookie) return true;
    // What changed is judged and said: by what the store makes, then by the definitions as the
    // store left them.
    const Definitions now = DefinitionsOf(m_db);
    std::string changed = DefinitionChange(m_definitions, now);
    if (othersCommitted && !forgot) {
        // Any commit of another program is a change: the file no longer holds only what the store
        // wrote, whatever it changed.
        const std::string foreign = ForeignToTheStore(m_db);
        if (!foreign.empty()) changed = foreign;
        if (changed.empty()) changed = "another program wrote into it";
    } else if (!changed.empty()) {
        // The store's own connection changed the schema (a table it makes), or, after a rollback
        // of the store's own, the count cannot tell: the objects must be the store's own as it
        // makes them, and are what it left from now on.
        changed = ForeignToTheStore(m_db);
    }
    if (!changed.empty()) {
        why = changed;
        m_changed = true;
        return false;
    }
    m_cookie = cookie;
    m_dataVersion = dataVersion;
    m_definitions = now;
    if (rowsToJudge != nullptr) *rowsToJudge = forgot && othersCommitted;
    return true;
}

}  // namespace kestrum_opening
