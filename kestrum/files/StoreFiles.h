// The drawing as the store's file layer (StoreVfs.h) hands it SQLite instead of the default layer's
// own file: the very file the check held open (never one opened again by its name), shown as one
// written with a rollback journal, whatever its header says.
#pragma once

#include <sqlite3.h>

namespace kestrum_files {

// The file control (sqlite3_file_control on the store's connection, database "main") that asks
// whether the drawing is still the file the store writes as it left it. The answer, a
// HeldFileStanding, in the int given.
constexpr int kHeldFileStandingControl = 0x4B530001;
enum HeldFileStanding {
    kHeldFileAsWritten = 0,
    // Another program wrote it since the store's own last write (a program that writes without
    // SQLite's locks, which the store's exclusive lock keeps every other out of): its size or
    // modification time is not what that write left.
    kHeldFileWrittenElsewhere = 1,
    // Its name no longer names it: removed, renamed, or another file put in its place. What the
    // store would write goes to a file no one reaches by the drawing's name.
    kHeldFileTakenAway = 2,
};

// The bytes of the sqlite3_file a drawing opened by OpenHeldDrawing needs.
int HeldDrawingSize();
// Opens the drawing SQLite names path (its journals are named after it) into file
// (HeldDrawingSize() bytes at least) as the file open as fd: read and written through a
// descriptor of its own (DescriptorFileVfs.h), locked as SQLite's own layer locks a database. A
// header read says the drawing is written with a rollback journal where it says a log, and the
// file offers neither shared memory nor memory mapping (SQLite can then neither open a log for it
// nor map it). It is said to have moved once path no longer names it, as SQLite's own layer says
// it (SQLite then writes nothing more to it), and answers kHeldFileStandingControl. fd stays open
// while SQLite has the file. An SQLite result code, as an xOpen returns.
int OpenHeldDrawing(int fd, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags);

}  // namespace kestrum_files
