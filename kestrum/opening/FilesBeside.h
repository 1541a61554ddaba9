// What stands beside a drawing at the names SQLite gives its journal, its log and the log's shared
// memory (NAME-journal, NAME-wal, NAME-shm), judged by the one rule for such files (SideFiles.h),
// and what an open does with it, as SQLite would:
// - the drawing's own journal, holding something to play (a crash's), is played: in place by an
//   open that writes the drawing (PlayInPlace), into a copy of its own by one that only reads it
//   (PlayIntoCopy), so that a read never writes its source;
// - the drawing's own log, beside a drawing whose header says it is written with a log (the log's
//   shared memory the drawing's own too, or none), is checkpointed into it by SQLite, and the
//   drawing turned back to one written with a rollback journal; in place, or in the copy;
// - anything else there that may hold something to play (a stranger's file at either name, a log
//   beside a drawing written with a rollback journal) is never played: the drawing is read as its
//   file stands, the file is said at the open, and the drawing is not written in place while it
//   stands (no stranger's file at its journal's name is ever written, and another SQLite program
//   would play what stands at its log's name over the store's pages).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrum_opening {

class DrawingFile;

struct FilesBeside {
    bool journalToPlay = false;
    bool logToPlay = false;
    // The entries never played (to be said).
    std::vector<std::string> unplayed;

    bool ToPlay() const { return journalToPlay || logToPlay; }
};

// Judges what stands beside drawing, in its folder (DrawingFile::FolderFd); nothing is found where
// its folder is not known.
FilesBeside LookBeside(const DrawingFile& drawing);

// Whether another program is writing the drawing through a log (NAME-wal): beside the file named
// `name` in the folder open as folderFd, a regular file at the name of the log's shared memory
// (NAME-shm) on which a connection holds the lock of the log's writer, of a checkpoint or of a
// recovery. Such a program takes none of the drawing's own locks while it writes.
bool LogBeingWritten(int folderFd, const std::string& name);

// Plays into drawing, in place, what beside found to play: its journal through the store's own file
// layer, as the store's first read would (SQLite judges it hot, or not, and removes it); its log
// checkpointed by SQLite, which turns the drawing back to a rollback journal. A lock another
// program holds is waited for a frame's worth. 0, or -1 with why (kDrawingInUse for a lock).
int PlayInPlace(const DrawingFile& drawing, const FilesBeside& beside, std::string& why);

// A copy of drawing (as examined) with what beside found to play played into it, the drawing and
// what stands beside it only read: made with a copy of the journal or log in a private folder of
// the user's caches (PrivateCopies.h), played there by SQLite, and left there under no name, open.
// Null, with why.
std::unique_ptr<DrawingFile> PlayIntoCopy(const DrawingFile& drawing, const FilesBeside& beside, std::string& why);

}  // namespace kestrum_opening
