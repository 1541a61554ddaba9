// The store's watch over an open drawing's schema (SchemaWatch.h): the schema cookie, and the list
// of objects judged by what the store makes (Schema.h) when the cookie moved.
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

SchemaWatch::SchemaWatch(sqlite3* db) : m_db(db) {}

SchemaWatch::~SchemaWatch() = default;

bool SchemaWatch::OnlyOwn(std::string& why) {
    if (m_cookie == nullptr) m_cookie.reset(new kestrum_store::Statement(m_db, "PRAGMA schema_version"));
    const int rc = m_cookie->ok() ? m_cookie->step() : sqlite3_errcode(m_db);
    const long long cookie = rc == SQLITE_ROW ? sqlite3_column_int64(m_cookie->get(), 0) : 0;
    if (m_cookie->ok()) sqlite3_reset(m_cookie->get());
    if (rc != SQLITE_ROW) {
        why = "its schema cookie cannot be read (" + Sayable(sqlite3_errmsg(m_db)) + ")";
        m_cookie.reset();
        m_passed = false;
        return false;
    }
    if (m_passed && cookie == m_passedCookie) return true;
    why = ForeignToTheStore(m_db);
    m_passed = why.empty();
    m_passedCookie = cookie;
    return m_passed;
}

}  // namespace kestrum_opening
