// The files SQLite keeps beside a database, at the names it makes from the database's own: its
// rollback journal (NAME-journal), its log (NAME-wal) and the log's shared memory (NAME-shm). A
// drawing's journal and log are where SQLite keeps them, so that every program that opens the
// drawing (the library in any process, of any user, and any SQLite program) finds a crash's
// journal and plays it. One rule decides whether a file at such a name is the drawing's own: a
// regular file with one name, owned by the drawing's owner, by the user of the process that asks
// or by root. Only such a file is ever played into a drawing, written as its journal or removed; a
// file that fails the rule (another user's, a link, a FIFO, a folder, a file with a second name) is
// a stranger's, and the library neither plays it nor writes the drawing in place while it stands.
#pragma once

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

// Whether the file of status st may be a drawing's own side file, the drawing owned by
// drawingOwner: a regular file, one name, owned by the drawing's owner, this process's user or root.
bool DrawingsOwn(const struct stat& st, uid_t drawingOwner);

// What stands at a side file's name.
enum class SideFile {
    None,       // nothing
    Idle,       // the drawing's own, holding nothing to play (empty, or its first byte 0)
    Hot,        // the drawing's own, holding something to play (or that cannot be read to tell)
    Strangers,  // anything that fails the rule
};

// Judges the entry `name` of the folder open as folderFd (never followed, never waited on) for a
// drawing owned by drawingOwner.
SideFile JudgeSideFile(int folderFd, const std::string& name, uid_t drawingOwner);

// Opens the entry `name` of the folder open as folderFd, as a drawing owned by drawingOwner may
// use it: without following a link or waiting on a FIFO, and only when what is opened is the
// drawing's own (DrawingsOwn). access is O_RDONLY or O_RDWR. The descriptor, or -1 with errno set
// (EPERM for a stranger's file).
int OpenSideFile(int folderFd, const std::string& name, int access, uid_t drawingOwner);

// Makes the entry `name` of the folder open as folderFd a new, empty side file of the drawing of
// status drawing, as SQLite makes a journal: never a file that stands there already (nor through a
// link), given the drawing's permission bits and group (where its maker is of that group; the
// group's bits are left off where it is not) and, made by root, its owner. The descriptor (to read
// and write), or -1 with errno set (EEXIST where something stands there).
int MakeSideFile(int folderFd, const std::string& name, const struct stat& drawing);

}  // namespace kestrum_files
