// The file layer the store reads and writes a drawing through (and the check plays a crash's
// journal through):
// - the drawing is the very file the check held open (StoreDrawingName), read and written through
//   its descriptor, locked as SQLite's own layer locks a database, and shown as a file written with
//   a rollback journal whatever its header says (StoreFiles.h): never a file that took its name
//   meanwhile;
// - its rollback journal is its private one (PrivateJournals.h), whatever name SQLite gives it:
//   nothing at the names of a journal or a log beside the drawing is ever looked at, opened,
//   played, written or removed, whoever put it there;
// - no log (WAL) and no shared memory file is ever opened.
#pragma once

#include <string>

namespace kestrum_opening {

// The name of the layer, to hand sqlite3_open_v2.
const char* StoreVfs();

// The name to hand sqlite3_open_v2 (with SQLITE_OPEN_URI) and StoreVfs() for the drawing at path,
// held open as fd (to read and write, or to read only): the connection reads and writes that very
// file, through a descriptor of its own.
std::string StoreDrawingName(const std::string& path, int fd);

}  // namespace kestrum_opening
