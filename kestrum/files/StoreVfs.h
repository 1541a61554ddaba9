// The file layer the store reads and writes a drawing through (and the open plays a crash's
// journal through):
// - the drawing is the very file the check held open (StoreDrawingName), read and written through
//   its descriptor, locked as SQLite's own layer locks a database, and shown as a file written with
//   a rollback journal whatever its header says (StoreFiles.h): never a file that took its name
//   meanwhile;
// - its rollback journal is where SQLite keeps it, beside the drawing (NAME-journal), so that every
//   program that opens the drawing after a crash finds it; but only a file that is the drawing's
//   own (SideFiles.h) is ever opened, played, written or removed there: a journal is made anew
//   (never a file that came to the name meanwhile), given the drawing's permissions (and, made by
//   root, its owner), and its folder is synced with its first sync, so that the journal and the
//   drawing's own name outlive a power cut; and its name is watched before each transaction, made
//   again where another user removed it (DescriptorFileVfs.h);
// - no log (WAL) and no shared memory file is ever opened: a log beside the drawing is never read.
#pragma once

#include <string>

namespace kestrum_files {

// The name of the layer, to hand sqlite3_open_v2.
const char* StoreVfs();

// The name to hand sqlite3_open_v2 (with SQLITE_OPEN_URI) and StoreVfs() for the drawing at path,
// held open as fd (to read and write, or to read only): the connection reads and writes that very
// file, through a descriptor of its own, with its journal beside path.
std::string StoreDrawingName(const std::string& path, int fd);

}  // namespace kestrum_files
