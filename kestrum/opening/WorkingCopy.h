// The check a drawing's file passes before the store writes to it, whichever way it is opened: its
// header, every page (SQLite's quick check) and the schema objects the store never makes
// (triggers, views, virtual tables, statistics, indexes on the store's tables other than its own).
// The file is read as it stands on disk, through the descriptor the check opened it with
// (DrawingFile.h); a journal of its owner's own beside it is played first, any other never
// (Journals.h). A file that passes is written as it is. Any other is never written: a working copy
// is made from it, from its pages when they are sound (the objects the store never makes left
// out), otherwise from every row that can be read, in a fresh file; the store's indexes are made
// again in every working copy (Indexes.h), and what was found is stored in it (Findings.h).
#pragma once

#include <functional>
#include <string>

#include "kestrum/opening/Findings.h"

namespace kestrum_opening {

// Makes destination the working copy of the drawing at source. Neither source nor a journal beside
// it is ever written: a journal of the drawing's owner's own is copied with the drawing into a
// folder of the check's own and rolled back there, any other is left unplayed (and found). The
// destination is made, exclusively, or is an empty file of the caller's own with one name; anything
// else there (a file that holds anything, the source itself under another name or through a hard
// link, a link, another user's file) is refused and left as it was. A destination this call made
// is removed again when it fails, one it was given is emptied again. findings receives what was
// found (stored in the copy as well). A ZPD_COPY_ code: ZPD_COPY_OK; ZPD_COPY_BAD_PATH (no path,
// or the destination is the source); ZPD_COPY_CANNOT_CREATE (the destination cannot be made or
// holds something); ZPD_COPY_READ_FAILED (source is no database, nothing of a drawing can be read
// from it, or it changed while it was read); ZPD_COPY_WRITE_FAILED; why says which.
int MakeCheckedCopy(const char* source, const char* destination, CheckFindings& findings, std::string& why);

// The steps of a damaged file's replacement by its working copy, for a test that stops the process
// at each.
enum class ReplaceStep {
    Made,       // the private folder and the copy's empty file are made
    KeptAside,  // the file as it was has its second name
    Written,    // the copy is written
    Synced,     // the copy is on the disk, with its owner and permissions
    Replaced,   // the copy has the file's name
};
using ReplaceHook = std::function<void(ReplaceStep)>;

// What the check of a file to open in place found that the store needs to know and does not read
// in the file.
struct InPlaceCheck {
    CheckFindings unstored;            // found, not stored in the file (journals left unplayed)
    bool storeIndexesUnsound = false;  // the store's indexes differ from the rows: made again
};

// Checks the file at path before the store opens it to write (nothing to check for a file that
// does not exist yet or is empty: a new document; nor for a working copy MakeCheckedCopy made and
// nobody changed since). A journal of the owner's own beside it is played into it first, as the
// store would; any other is left unplayed. A file that fails is replaced the way a save replaces
// its target (PrivateSaveFolder.h): its working copy is made in a private folder beside it and
// given the file's owner, group and permissions where a save would, the file as it was gets a
// second name in its folder ("NAME.damaged", stored in the copy as keptAside), the copy is synced
// and renamed over it. The drawing is the whole file or the whole copy under its name at every
// moment, and what a killed check leaves in its private folder goes at the next check or save of
// the file. hook, when given, is called at each step. 0, or -1 with the reason in why.
int CheckBeforeOpening(const char* path, InPlaceCheck& result, std::string& why, const ReplaceHook& hook = {});

}  // namespace kestrum_opening
