// SQLite reading or writing the very file the caller holds open, through that descriptor: the
// check reads a drawing it has opened and examined, and writes a working copy it has made, without
// either being looked up by name again. SQLite's own file layer opens every file by its name (and
// will not follow /proc/self/fd/N, which is a link); this one takes the descriptor instead. A file
// read through it is read as it stands on disk: nothing beside it is looked for (no journal, no
// log), no lock is taken, and its header says it is no log's database (a log is never read), the
// file itself never written. A file written through it is SQLite's alone meanwhile: no locks, no journal.
// Every other file SQLite opens (its sorting files) is SQLite's default layer's. Another layer may
// hand SQLite such a file for a database it names otherwise (OpenDescriptorFile): the store's
// drawing, shared with other connections and locked as SQLite's own layer locks a database.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

namespace kestrum_files {

// How SQLite uses a file it is handed through a descriptor.
enum class DescriptorUse {
    AsItStands,  // read as it stands, never written: no lock, nothing beside it looked for
    Own,         // read and written, SQLite's alone meanwhile: no lock
    Shared,      // read and written (read only, where the descriptor is), by other connections and
                 // processes too: locked as SQLite's own layer locks a database (DatabaseLocks.h)
};

// The bytes of the sqlite3_file OpenDescriptorFile makes.
int DescriptorFileSize();

// A drawing's journal as its file layer opened it: the folder it stands in (open), its entry there,
// and the status of the drawing it is the journal of.
struct JournalName {
    int folder;
    std::string entry;
    struct stat drawing;
};

// Makes file (DescriptorFileSize() bytes at least) the file open as fd, used as use says, through a
// descriptor of its own (a duplicate of fd, closed with file): what a file layer's xOpen returns for
// it, with flags and outFlags as there. journal, when given, names the file as a drawing's journal:
// - its folder's names are synced right after the file's first sync, so that the journal SQLite
//   syncs before it writes the drawing has its name on the disk as well (FolderSync.h);
// - before each transaction's first write (the write of its header, once the journal was given up
//   or first opened), its name is checked to name the very file written still. Where nothing stands
//   there any more (another user removed it, in a folder others may write), a new journal is made
//   at the name (MakeSideFile) and written in its place, its folder synced again with its first
//   sync; where something else stands there, the write fails, and SQLite with it, as for a journal
//   that cannot be written: nothing is written that no one would find after a crash.
int OpenDescriptorFile(int fd, DescriptorUse use, int flags, sqlite3_file* file, int* outFlags,
                       const JournalName* journal = nullptr);

// The name of the file layer to hand sqlite3_open_v2 (registered with SQLite on first use).
const char* DescriptorFileVfs();

// The URI (open it with SQLITE_OPEN_URI) of the file open as fd: to be read as it stands; or, with
// write, to be written (fd open to read and write).
std::string DescriptorFileUri(int fd, bool write);

}  // namespace kestrum_files
