// SQLite reading or writing the very file the caller holds open, through that descriptor: the
// check reads a drawing it has opened and examined, and writes a working copy it has made, without
// either being looked up by name again. SQLite's own file layer opens every file by its name (and
// will not follow /proc/self/fd/N, which is a link); this one takes the descriptor instead. A file
// read through it is read as it stands on disk: nothing beside it is looked for (no journal, no
// log), no lock is taken, and its header says it is no log's database (a log is never read), the
// file itself never written. A file written through it is SQLite's alone meanwhile: no locks, no journal.
// Every other file SQLite opens (its sorting files) is SQLite's default layer's.
#pragma once

#include <string>

namespace kestrum_opening {

// The name of the file layer to hand sqlite3_open_v2 (registered with SQLite on first use).
const char* DescriptorFileVfs();

// The URI (open it with SQLITE_OPEN_URI) of the file open as fd: to be read as it stands; or, with
// write, to be written (fd open to read and write).
std::string DescriptorFileUri(int fd, bool write);

}  // namespace kestrum_opening
