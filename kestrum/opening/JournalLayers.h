// The file layers through which SQLite meets the journals beside a drawing: the one the check
// plays a drawing's own journal through, and the one the store writes the drawing through. Both
// keep SQLite from playing, writing or removing a journal that may not be played (Journals.h).
#pragma once

#include <string>

namespace kestrum_opening {

// The file layer the check plays a drawing's journal through (PlayJournals, Connection.h): SQLite's
// own, except that a journal beside the database that may not be played into it is never seen:
// SQLite finds no journal there to play, and neither opens, writes nor removes that file.
const char* GuardedJournalVfs();

// The file layer the store writes a drawing through. Journals are guarded as by
// GuardedJournalVfs, and besides:
// - the drawing is always written with a rollback journal: one whose header says it is written
//   with a log is shown to SQLite as one written with a journal (its first write makes it one),
//   and no log beside it, nor the shared memory file that goes with one, is ever read, written or
//   removed by the store (a log that may be played was played by the check before the store
//   opened the drawing);
// - where others than the drawing's owner and root may put entries beside it (a folder others
//   may write, sticky or not: OthersMayPutEntriesBeside), the store answers for its journal's
//   name from its own state alone, from the open on: its journal is held in memory, and nothing
//   at that name is looked at, opened, created or removed (another user's file there may come or
//   go at any moment, and no journal there would ever be played); this is said once each time the
//   drawing is opened, at its first write;
// - elsewhere, where a file the store may not use stands at its journal's name when it begins a
//   write, that write keeps its journal in memory and the file is left as it is; this is said once
//   for the drawing, and its journals are on the disk again once the file is gone;
// - the journal the store made itself is removed after its write; a removal of a name nothing
//   stands at (any more) succeeds;
// - the drawing itself is the file the check held open for it (StoreDrawingName), read and written
//   through its descriptor: never a file that took its name meanwhile. A name without one opens
//   nothing.
const char* StoreVfs();

// The name to hand sqlite3_open_v2 (with SQLITE_OPEN_URI) and StoreVfs() for the drawing at path,
// held open as fd (to read and write, or to read only): the store's connection reads and writes
// that very file, through a descriptor of its own, and names its journals after path.
std::string StoreDrawingName(const std::string& path, int fd);

}  // namespace kestrum_opening
