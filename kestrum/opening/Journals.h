// The journals SQLite keeps beside a database (the rollback journal NAME-journal, the write-ahead
// log NAME-wal), whether one may be played into a drawing, and the file layers that keep SQLite
// from playing, writing or removing any other. SQLite plays any journal it finds beside a
// database it opens, whoever put it there, and nothing in a journal says which database it is
// for: only where no one but the drawing's owner (and root) can have put a file at that name is a
// journal surely the drawing's own. So one is played only when it is a regular file with one
// name, not a link, of the drawing's owner, that no one may write who may not write the drawing
// itself (SQLite gives a journal the drawing's owner and permissions), in a folder where no one
// but the drawing's owner and root may create, rename or replace entries (MayBePlayed: the one
// rule, on every path that decides to play). Even the drawing's own is played only when what it
// would make of the drawing stays within what the drawing and the journal hold (JournalBounds.h:
// its headers read as data), as JournalAt and FindJournals judge it. Any other (another user's, a link, the owner's own
// journal of another drawing renamed in where others may rename entries) is never played, written
// nor removed: the drawing is read as it stands on disk, and the host is told (the file layers
// that keep SQLite to this are in JournalLayers.h).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace kestrum_opening {

// The suffixes of the files SQLite plays into a database.
extern const char* const kJournalSuffixes[2];

// Whether the file of status `journal` (not followed through a link), standing beside the drawing
// of status `drawing` in the folder of status `folder`, may be played into the drawing.
bool MayBePlayed(const struct stat& journal, const struct stat& drawing, const struct stat& folder);

// What stands beside a drawing under its journals' names (only what may hold something: an empty
// file plays nothing, and is neither played nor said). A journal that may be played by the rule but
// would make the drawing more than it and the journal hold (JournalBounds.h) is one of the others.
struct JournalsBeside {
    std::vector<std::string> played;    // suffixes of those that may be played
    std::vector<std::string> unplayed;  // names of the others
};
// The journals beside the file named `name` in the folder open as folderFd, open as drawingFd, of
// status drawing (its page size noted, as by NoteDrawingPageSize).
JournalsBeside FindJournals(int folderFd, const std::string& name, int drawingFd, const struct stat& drawing);

// Notes the page size of the drawing open as fd (of status drawing), read through that descriptor,
// for the rule to judge the journals beside it by: the rule itself never opens a drawing.
void NoteDrawingPageSize(int fd, const struct stat& drawing);

// What stands at path, the name of a journal (NAME-journal, NAME-wal) beside the database NAME, as
// the rule sees it, looked at through the folder's descriptor: nothing, a file that may be played
// (and stays within the drawing once played), or one that may not (any file beside something that
// is no regular file). Nothing for a path
// that is no journal's name.
enum class JournalStanding { Nothing, MayBePlayed, Foreign };
JournalStanding JournalAt(const char* path);

// Whether others than the owner of the drawing of status `drawing` (and root) may put entries in
// the folder of the drawing at path (the folder its journals are kept in): a file they put at a
// journal's name, or remove from it, is theirs to put or remove at any moment. True as well where
// the folder cannot be looked at.
bool OthersMayPutEntriesBeside(const char* path, const struct stat& drawing);

// Whether path ends in the suffix of a rollback journal, of a log.
bool IsJournalName(const char* path);
bool IsLogName(const char* path);

}  // namespace kestrum_opening
