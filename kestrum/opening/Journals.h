// The journals SQLite keeps beside a database (the rollback journal NAME-journal, the write-ahead
// log NAME-wal), and whether one may be played into a drawing. SQLite plays any journal it finds
// beside a database it opens, whoever wrote it; here only the drawing's owner's own is: a regular
// file with one name, not a link, of the drawing's owner, that no one may write who may not write
// the drawing itself (SQLite gives a journal the drawing's owner and permissions). Any other is
// never played nor written: the drawing is read as it stands on disk, and the host is told.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace kestrum_opening {

// The suffixes of the files SQLite plays into a database.
extern const char* const kJournalSuffixes[2];

// Whether the file of status `journal` (not followed through a link) may be played into the
// drawing of status `drawing`.
bool MayBePlayed(const struct stat& journal, const struct stat& drawing);

// What stands beside a drawing under its journals' names (only files that hold something: an
// empty journal plays nothing).
struct JournalsBeside {
    std::vector<std::string> played;    // suffixes of the owner's own
    std::vector<std::string> unplayed;  // names of the others
};
// The journals beside the file named `name` in the folder open as folderFd, of status drawing.
JournalsBeside FindJournals(int folderFd, const std::string& name, const struct stat& drawing);

// The file layer the store opens a drawing with: SQLite's own, except that a journal beside a
// database that may not be played into it is never seen: SQLite finds no journal there to play,
// and neither opens nor writes that file (a write that would need it fails instead).
const char* GuardedJournalVfs();

}  // namespace kestrum_opening
