// The SQLite connections that read a drawing someone else made, and those that write the copy
// made from it. What such a file holds is data: whatever a statement on these connections says,
// it reaches no other file (no ATTACH, hence no VACUUM INTO, no extension), sets no pragma but
// the few the check reads or writes its copy with, and runs nothing the file stores (no trigger,
// view, virtual table or function named by the schema is trusted). Hardening the connection
// keeps one mistake elsewhere, a text of the file reaching a statement, from opening the door.
// Those that read the file or write the copy reach it through the descriptor the check opened or
// made it with (DescriptorFileVfs.h), whatever its name names by then.
#pragma once

#include <memory>
#include <string>

struct sqlite3;

namespace kestrum_opening {

enum class ConnectionRole {
    ReadFile,   // reads the file the check examines: no write of any kind
    WriteCopy,  // writes the working copy: its own tables, rows and indexes
    Store,      // the store's own connection to a drawing it has opened (StoreAccess.h)
};

// Applies the limits of role to db (open, no statement run yet).
void HardenConnection(sqlite3* db, ConnectionRole role);

// What the connection that a stored definition is made on (an empty database in memory,
// Definition.h) is doing, for its authorizer: while the definition's statement is prepared
// (making), only what SQLite's CREATE TABLE does itself is let through (the table, the entry of the
// list of tables, the index SQLite keeps for a key, the names its expressions resolve), never a
// query, a virtual table or any other object; otherwise only the reader's own questions.
struct DefinitionScratch {
    bool making = false;
    // What the statement made: the table and its database ("main" or "temp"), or a virtual table
    // (refused, its module's code never run).
    std::string table, database;
    bool virtualTable = false;
};

// Applies the limits of a scratch connection for reading definitions to db (an empty database in
// memory, no statement run yet), its authorizer reading state.
void HardenDefinitionScratch(sqlite3* db, DefinitionScratch* state);

// What the authorizer of a connection of role answers SQLite's question (the action, its two
// names, the database, the trigger or view behind it): SQLITE_OK or SQLITE_DENY.
int Authorization(ConnectionRole role, int action, const char* a, const char* b, const char* database,
                  const char* trigger);

// A database connection, closed when it goes.
struct ConnectionCloser {
    void operator()(sqlite3* db) const;
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Opens name (a name of SQLite's, through the file layer vfs) with flags, then runs setup, when
// given (a setting of the connection's own, which reads nothing of the file), then hardens the
// connection for role. Null, with why (what, then SQLite's message).
Connection OpenHardened(const std::string& name, int flags, const char* vfs, ConnectionRole role, const char* what,
                        std::string& why, const char* setup = nullptr);

// Opens the file open as fd to read it as it stands on disk, through that descriptor
// (DescriptorFileVfs.h): SQLite neither looks for a journal beside it nor waits for a lock. Null,
// with why.
Connection OpenAsItStands(int fd, std::string& why);

// Opens the empty file open as fd (to read and write) to write a copy into, through that
// descriptor, with no journal of its own (the copy is written once, whole, and synced by its
// maker). Null, with why.
Connection OpenCopyToWrite(int fd, std::string& why);

// What is said of a drawing another program holds locked while it writes it.
extern const char kDrawingInUse[];

}  // namespace kestrum_opening
