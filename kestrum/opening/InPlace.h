// The open in place: the check a drawing's file passes before the store opens it to write, and
// the replacement of a file that fails it by its working copy (InPlace.cpp says how).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kestrum/opening/Findings.h"
#include "kestrum/files/HeldDrawing.h"
#include "kestrum/opening/PrivateCopies.h"

namespace kestrum_opening {

// The steps of a damaged file's replacement by its working copy, for a test that stops the process
// at each.
enum class ReplaceStep {
    Made,       // the private folder and the copy's empty file are made
    KeptAside,  // the file as it was has its second name
    Written,    // the copy is written
    Synced,     // the copy is on the disk, with its owner and permissions
    Replaced,   // the copy has the file's name (opened privately: its own name in the private folder)
};
using ReplaceHook = std::function<void(ReplaceStep)>;

// What the check of a file to open in place found that the store needs to know and does not read
// in the file.
struct InPlaceCheck {
    CheckFindings unstored;            // found, not stored in the file (journals left unplayed)
    bool storeIndexesUnsound = false;  // the store's indexes differ from the rows: made again
    // Why the file, larger than the process may write (SizeLimit.h), is only read ("" when it lies
    // within the limit): the check wrote nothing of it nor beside it, and the store opens it
    // read-only as it stands.
    std::string beyondSizeLimit;
    // The file the store opens, held open: the one examined, or the working copy that took its
    // place or is opened instead of it (unstored.privateCopy), or a new drawing's empty file.
    std::unique_ptr<kestrum_files::HeldDrawing> drawing;
    // The private working copy's claim, until its store holds it (PrivateCopies.h).
    std::unique_ptr<CopyClaim> privateCopyClaim;
};

// Checks the file at path before the store opens it to write (nothing to check for a file that does not exist yet,
// which the check makes empty, or is empty: a new document; nor for a working copy MakeCheckedCopy made and nobody
// changed since), once what its own journal or log holds to play is played into it in place, where the opener may write
// it (FilesBeside.h), and it is locked to be read. While a file that is not its own stands beside it, or what is its
// own is still to be played (the opener may not write it), it is never written in place: it is opened privately, from a
// working copy of what a copy with that played into it holds, and this is said. A file that fails is replaced the way a
// save replaces its target (PrivateSaveFolder.h), and only where the opener may write the file (a drawing its owner
// made read-only stays so, and unwritten) and its replacement gets exactly the file's owner, group and permissions (an
// open never takes a drawing from its owner): its working copy is made in a private folder beside it and given them,
// the file as it was gets a second name in its folder ("NAME.damaged", stored in the copy as keptAside), the copy is
// synced and renamed over it. The drawing is the whole file or the whole copy under its name at every moment, and what
// a killed check leaves in its private folder goes at the next check or save of the file. Wherever the copy cannot take
// the file's place for a reason of the place's, not of the copy's (the opener may not write the file, no private folder
// can be made beside the file, no free second name is left, the copy cannot be given the owner, group and permissions,
// the rename is refused, another file has taken the name meanwhile), the file is left as it was: the drawing is opened
// from a private working copy of the opener's instead (PrivateCopies.h: the one an earlier open made of the unchanged
// drawing, when nothing was written into it since and no store holds it, or a new one), for the store to open and write
// (named in result.unstored.privateCopy, held by the store through result.drawing), and this is said with the reason. A
// file larger than the process may write (SizeLimit.h, judged by the size of the file examined) is neither played into,
// replaced nor given anything beside it: it passes as it stands (result.beyondSizeLimit says why) when it needs none of
// that, and is refused otherwise, with a reason that names the limit. The file the store is to open is held open in
// result.drawing (to read alone, for a file beyond the limit). hook, when given, is called at each step. 0, or -1 with
// the reason in why.
int CheckBeforeOpening(const char* path, InPlaceCheck& result, std::string& why, const ReplaceHook& hook = {});

}  // namespace kestrum_opening
