// The files the store's file layer (JournalLayers.h) hands SQLite instead of the default layer's
// own: a journal held in memory, for a write whose journal's name is taken by a file the store may
// not use; and the drawing shown as one written with a rollback journal, whatever its header says.
#pragma once

#include <sqlite3.h>

namespace kestrum_opening {

// The bytes of the sqlite3_file a journal held in memory needs.
int MemoryJournalSize();
// Makes file (of MemoryJournalSize() bytes at least) an empty journal held in memory, which goes
// when SQLite closes it. SQLITE_OK.
int OpenMemoryJournal(sqlite3_file* file, int* outFlags);

// The bytes of the sqlite3_file a drawing shown in rollback mode needs, where the default layer's
// file takes baseSize bytes.
int RollbackDrawingSize(int baseSize);
// Opens the database at path through the layer base into file (RollbackDrawingSize bytes at
// least): every call goes on to base's file, except that a header read says the drawing is written
// with a rollback journal where it says a log, and the file offers neither shared memory nor
// memory mapping (SQLite can then neither open a log for it nor map it). What base's xOpen returns.
int OpenRollbackDrawing(sqlite3_vfs* base, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags);

}  // namespace kestrum_opening
