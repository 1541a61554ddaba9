// The watch the store keeps over the schema of a drawing it holds open. Another program may change
// an open drawing's tables while the store writes it: a unique or partial index on a table of the
// store makes its INSERT OR REPLACE delete rows, an index whose expression raises an error or a
// table given a CHECK makes its writes fail, and the store's statements would obey them. Inside
// every write transaction, once its lock is taken (nothing can change the file until it ends), the
// store asks the watch whether the file still holds only its own objects (Schema.h) where it reads
// and writes, and writes nothing when it does not. The watch reads SQLite's schema cookie, which every change of
// the schema moves, and reads the list of objects again only when the cookie moved since the list
// last passed: a write pays for one small read of the file's header page, already in the cache.
#pragma once

#include <memory>
#include <string>

struct sqlite3;

namespace kestrum_store {
class Statement;
}  // namespace kestrum_store

namespace kestrum_opening {

// The first object of db's list that is not the store's own as the opening check judges it, as a
// sayable phrase ("index OneLayer on Layer", "table Layer, it is declared with CHECK"); "" when
// there is none. The store's tables must be as it makes them (older files: without the later
// columns), its table of findings its own, and no index may sit on them but the store's own as it
// makes them and those SQLite keeps for their keys; triggers, views and statistics are never the
// store's. Tables of other names (those rows were set aside into among them), which the store
// neither reads nor writes, are left to themselves, as the opening leaves them. A list that cannot
// be read is said as such.
std::string ForeignToTheStore(sqlite3* db);

class SchemaWatch {
public:
    // Watches db, the store's connection (open, hardened), until the watch goes; it goes before
    // the connection closes.
    explicit SchemaWatch(sqlite3* db);
    ~SchemaWatch();
    SchemaWatch(const SchemaWatch&) = delete;
    SchemaWatch& operator=(const SchemaWatch&) = delete;

    // Whether the file still holds only the store's own objects (ForeignToTheStore). Asked inside
    // a write transaction whose lock is taken. False, with what was found in why, when another
    // program changed it.
    bool OnlyOwn(std::string& why);
    // The next question reads the list again whatever the cookie says: after a rollback, which
    // may have had SQLite read the schema afresh (another program can set the cookie back).
    void Forget() { m_passed = false; }

private:
    sqlite3* m_db;
    std::unique_ptr<kestrum_store::Statement> m_cookie;  // PRAGMA schema_version, prepared once
    bool m_passed = false;                               // the list passed at m_passedCookie
    long long m_passedCookie = 0;
};

}  // namespace kestrum_opening
