// The watch the store keeps over a drawing it holds open. Another program may change an open
// drawing's file while the store writes it: a unique or partial index on a table of the store makes
// its INSERT OR REPLACE delete rows, an index whose expression raises an error or a table given a
// CHECK makes its writes fail, rows deleted or a file written over the drawing leave the record of
// the making no longer the store's own. Inside every write transaction, once its lock is taken
// (nothing can change the file until it ends), the store asks the watch whether the file is still
// its own, and writes nothing when it is not. The watch reads SQLite's count of commits others
// made to the file (PRAGMA data_version, which also moves when the file changed under SQLite's
// cache) and the schema cookie: any commit of another program is a change; a move of the cookie
// alone is the store's own (a table it makes), judged against what the store makes (Schema.h).
// The stored definitions of every object, as the store left them, are kept and compared whole
// where the count cannot tell (after a rollback of the store's own). A write pays for two small
// reads of the file's header page, already in the cache.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// The stored definitions of db's objects, in the list's order: their type, name, table and SQL
// text, every byte. Empty with read false when the list cannot be read.
struct Definitions {
    bool read = false;
    std::vector<std::string> entries;  // four texts per object
};
Definitions DefinitionsOf(sqlite3* db);
// The first object in which now differs from before, as a sayable phrase ("table Layer is
// defined otherwise", "index I on Layer was added"); "" when they are the same.
std::string DefinitionChange(const Definitions& before, const Definitions& now);

class SchemaWatch {
public:
    // Watches db, the store's connection (open, hardened, its tables made or checked, no
    // transaction open but a read of the caller's), until the watch goes; it goes before the
    // connection closes. The file as it stands now is the store's own.
    explicit SchemaWatch(sqlite3* db);
    ~SchemaWatch();
    SchemaWatch(const SchemaWatch&) = delete;
    SchemaWatch& operator=(const SchemaWatch&) = delete;

    // Whether the file is still the store's own: no other program committed to it, and it holds
    // only the store's objects (ForeignToTheStore). Asked inside a transaction whose lock is taken
    // (a read, at least). False, with what was found in why, when another program changed it.
    // After Forget, when the count of others' commits moved, the count cannot tell another
    // program's commit from the store's own rollback: the objects are judged, and rowsToJudge
    // (when given) is set, for the caller to compare the rows with what the store wrote.
    bool OnlyOwn(std::string& why, bool* rowsToJudge = nullptr);
    // After a rollback of the store's own (which may have had SQLite read the file afresh, and
    // after a failed write moves the count of commits as another program's would): the next
    // question compares the stored definitions whole, and takes the count as it then stands.
    void Forget() { m_forgot = true; }
    // Whether the file's state when the watch began could be read (if not, OnlyOwn says no).
    bool Known() const { return m_known; }

private:
    // Reads PRAGMA st into value: false when it cannot be read.
    bool ReadPragma(std::unique_ptr<kestrum_store::Statement>& st, const char* sql, long long& value);

    sqlite3* m_db;
    std::unique_ptr<kestrum_store::Statement> m_cookieStatement;       // PRAGMA schema_version
    std::unique_ptr<kestrum_store::Statement> m_dataVersionStatement;  // PRAGMA data_version
    bool m_known = false;         // m_cookie, m_dataVersion and m_definitions are read
    bool m_forgot = false;        // Forget
    bool m_changed = false;       // another program's change was found
    long long m_cookie = 0;       // the schema cookie the definitions were read at
    long long m_dataVersion = 0;  // the count of others' commits while the file was the store's
    Definitions m_definitions;    // as the store left them
};

}  // namespace kestrum_opening
