// The files at the names SQLite gives a drawing's journal and log beside it (NAME-journal,
// NAME-wal). None is ever played into the drawing, whoever put it there and whatever it holds: the
// library writes a drawing with its journal in a private folder (PrivateJournals.h), and plays only
// that one. One that holds something is said at the open, since another SQLite program that
// reads the drawing would play it.
#pragma once

#include <string>
#include <vector>

namespace kestrum_opening {

// The names of what stands beside the file named `name` in the folder open as folderFd at the
// names of its journal and its log, and may hold something (an empty file holds nothing to play
// and is not said).
std::vector<std::string> FilesAtJournalNames(int folderFd, const std::string& name);

// Whether another program is writing the drawing through a log (NAME-wal): beside the file named
// `name` in the folder open as folderFd, a regular file at the name of the log's shared memory
// (NAME-shm) on which a connection holds the lock of the log's writer, of a checkpoint or of a
// recovery. Such a program takes none of the drawing's own locks while it writes.
bool LogBeingWritten(int folderFd, const std::string& name);

}  // namespace kestrum_opening
