// The rollback journal the store writes a drawing with, kept where only this user reaches it: in a
// folder of the user's private state ($XDG_STATE_HOME/pelorin/journals, else
// ~/.local/state/pelorin/journals; where there is none, the private temporary folder's "journals"),
// on a disk, under a name made from the drawing's identity (the file system, the inode and the
// time the file was born), never beside the drawing. So a crash at any write, in any folder, leaves
// a journal that the next open plays into that drawing alone, and nothing another program puts
// beside a drawing (another drawing's journal or log, by the owner's own program or by anyone) is
// ever played into it. A journal is removed once its drawing is closed with nothing in it to play.
#pragma once

#include <string>

namespace kestrum_opening {

// The folder of the private journals, opened (made, mode 0700, when missing); -1 where there is
// none of this user's alone. The caller closes it.
int OpenPrivateJournalsFolder();

// The name, in that folder, of the journal of the drawing open as fd; "" when the drawing cannot
// be examined.
std::string PrivateJournalName(int drawingFd);

// Whether the drawing open as fd has a journal a crash left in the middle of a write, to be played
// into it before it is read (it holds something, and its first byte is not 0, as SQLite judges a
// journal hot).
bool HasPrivateJournal(int drawingFd);

// Removes the journal of the name in the folder open as folderFd unless a crash left something in
// it to play: called once its drawing is closed.
void RemoveIdlePrivateJournal(int folderFd, const std::string& name);

}  // namespace kestrum_opening
