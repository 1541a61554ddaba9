// The files the store's file layer (JournalLayers.h) hands SQLite instead of the default layer's
// own: a journal held in memory, for a write whose journal's name is taken by a file the store may
// not use; and the drawing, the very file the check held open (never one opened again by its
// name), shown as one written with a rollback journal, whatever its header says.
#pragma once

#include <sqlite3.h>

namespace kestrum_opening {

// The bytes of the sqlite3_file a journal held in memory needs.
int MemoryJournalSize();
// Makes file (of MemoryJournalSize() bytes at least) an empty journal held in memory, which goes
// when SQLite closes it. SQLITE_OK.
int OpenMemoryJournal(sqlite3_file* file, int* outFlags);

// The bytes of the sqlite3_file a drawing opened by OpenHeldDrawing needs.
int HeldDrawingSize();
// Opens the drawing SQLite names path (its journals are named after it) into file
// (HeldDrawingSize() bytes at least) as the file open as fd: read and written through a
// descriptor of its own (DescriptorFileVfs.h), locked as SQLite's own layer locks a database. A
// header read says the drawing is written with a rollback journal where it says a log, and the
// file offers neither shared memory nor memory mapping (SQLite can then neither open a log for it
// nor map it). It is said to have moved once path no longer names it, as SQLite's own layer says
// it (SQLite then writes no journal that would be another file's). closed, when given, is called
// with path when a drawing opened here is closed (never after an open that failed). An SQLite
// result code, as an xOpen returns.
using ClosedCall = void (*)(const char* path);
int OpenHeldDrawing(int fd, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags,
                    ClosedCall closed = nullptr);

}  // namespace kestrum_opening
