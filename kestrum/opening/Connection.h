// The SQLite connections that read a drawing someone else made, and those that write the copy
// made from it. What such a file holds is data: whatever a statement on these connections says,
// it reaches no other file (no ATTACH, hence no VACUUM INTO, no extension), sets no pragma but
// the few the check reads or writes its copy with, and runs nothing the file stores (no trigger,
// view, virtual table or function named by the schema is trusted). Hardening the connection
// keeps one mistake elsewhere, a text of the file reaching a statement, from opening the door.
#pragma once

struct sqlite3;

namespace kestrum_opening {

enum class ConnectionRole {
    ReadFile,   // reads the file the check examines: no write of any kind
    WriteCopy,  // writes the working copy: its own tables, rows and indexes
};

// Applies the limits of role to db (open, no statement run yet).
void HardenConnection(sqlite3* db, ConnectionRole role);

}  // namespace kestrum_opening
