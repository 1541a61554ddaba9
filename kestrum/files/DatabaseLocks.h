// SQLite's locks on a database file (shared, reserved, pending, exclusive) taken through a
// descriptor of the caller's: on the same bytes and in the same order as SQLite's own file layer
// takes them, so that they hold against every connection of any process that opens the file
// through that layer; but as locks of the open file description (F_OFD_SETLK), which belong to the
// descriptor alone. A process's ordinary locks on a file go when it closes any descriptor of it
// (SQLite's own layer keeps track of every descriptor the process has for that reason); these go
// only with the description they were taken on, and another description of the same process's is
// held off as another process is.
#pragma once

namespace kestrum_files {

// Raises the lock held on the database open as fd from level (an SQLITE_LOCK_ level) to wanted:
// SQLITE_OK, with level raised (to pending, where the exclusive lock waits for readers to go);
// SQLITE_BUSY where another holds what it needs; an SQLite error otherwise.
int LockDatabase(int fd, int& level, int wanted);

// Lowers the lock held on the database open as fd from level to wanted (shared or none): an SQLite
// result code, level lowered.
int UnlockDatabase(int fd, int& level, int wanted);

// Whether any connection, this one (at level) included, holds a reserved lock or more on the
// database open as fd: an SQLite result code, the answer in reserved.
int DatabaseReserved(int fd, int level, int* reserved);

// The lock of a drawing opened in place, held for the store's life on a description of the file of
// its own (not the one SQLite's locks are on: SQLite unlocks the whole file there): a write lock
// on one byte of the store's own, past SQLite's lock bytes, for a store that writes the drawing;
// a read lock for one that only shows it. Another store of this process or of another then finds it
// held, and is refused before its check or anything else writes the file. 0, or EAGAIN where
// another store holds the drawing, or the system's error.
int LockDrawingInPlace(int fd, bool toWrite);
// What is said when LockDrawingInPlace found the drawing held.
extern const char kDrawingOpenElsewhere[];
// Whether another store holds the drawing open as fd (LockDrawingInPlace), to be refused at once;
// the lock itself is taken on the held file afterwards, and settles an open that raced this one.
bool DrawingHeldElsewhere(int fd, bool toWrite);

}  // namespace kestrum_files
