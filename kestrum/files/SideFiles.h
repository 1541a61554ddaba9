// The files SQLite keeps beside a database, at the names it makes from the database's own: its
// rollback journal (NAME-journal), its log (NAME-wal) and the log's shared memory (NAME-shm). A
// drawing's journal and log are where SQLite keeps them, so that every program that opens the
// drawing (the library in any process, of any user, and any SQLite program) finds a crash's
// journal and plays it. One rule decides whether a file at such a name is the drawing's own
// (JudgeSideFile): a regular file with one name, owned by the drawing's owner, by the user of the
// process that asks or by root; and, at the journal's name, a journal the store could have written
// for this very drawing. Only such a file is ever played into a drawing, written as its journal or
// removed; a file that fails the rule (another user's, a link, a FIFO, a folder, a file with a
// second name, a journal that names another file or is laid out for another drawing) is a
// stranger's, and the library neither plays it nor writes the drawing in place while it stands.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kestrum_files {

// What SQLite appends to a database's name to name its journal, its log and the log's memory.
extern const char kJournalSuffix[];
extern const char kLogSuffix[];
extern const char kSharedMemorySuffix[];
// The three, in that order: every name SQLite may keep beside a database.
constexpr int kSideFileKinds = 3;
extern const char* const kSideFileSuffixes[kSideFileKinds];

// Whether the file of status st may be a drawing's own side file by who made it, the drawing owned
// by drawingOwner: a regular file, one name, owned by the drawing's owner, this process's user or
// root. (JudgeSideFile applies the whole rule.)
bool DrawingsOwn(const struct stat& st, uid_t drawingOwner);

// What stands at a side file's name.
enum class SideFile {
    None,       // nothing
    Idle,       // the drawing's own, holding nothing to play (empty, or its first byte 0)
    Hot,        // the drawing's own, holding something to play (or that cannot be read to tell)
    Strangers,  // anything that fails the rule
};

// The one rule: judges the entry `name` of the folder open as folderFd (never followed, never
// waited on) beside the drawing open as drawingFd, as that file stands now. At the journal's name
// (one that ends in kJournalSuffix) a journal is the drawing's own only where it is one the store
// could have written for this drawing: one that names no other journal to be read and removed
// after it is played (SQLite's record of a transaction over several files, which the store never
// writes), and, where it holds something to play, whose first header gives the drawing's page size
// and an original length that the drawing's file holds (SQLite would first grow the drawing to it);
// beside an empty drawing, which SQLite plays nothing into (it removes a journal there unread), any
// journal is.
// Where opened is given, the file judged is left open there when it is the drawing's own, opened
// with access (O_RDONLY or O_RDWR): the very file judged; -1 otherwise, with errno set (EACCES where
// this process may not open it so: it is then judged by its status, as SQLite would take it).
SideFile JudgeSideFile(int folderFd, const std::string& name, int drawingFd, int* opened = nullptr,
                       int access = O_RDONLY);

// Makes the entry `name` of the folder open as folderFd a new, empty side file of the drawing of
// status drawing, as SQLite makes a journal: never a file that stands there already (nor through a
// link), given the drawing's permission bits and group (where its maker is of that group; the
// group's bits are left off where it is not) and, made by root, its owner. The descriptor (to read
// and write), or -1 with errno set (EEXIST where something stands there).
int MakeSideFile(int folderFd, const std::string& name, const struct stat& drawing);

}  // namespace kestrum_files
