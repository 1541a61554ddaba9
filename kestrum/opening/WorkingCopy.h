// The check a drawing's file passes before the store writes to it, whichever way it is opened: its header, every page
// (SQLite's quick check) and the schema objects the store never makes (triggers, views, virtual tables, statistics,
// indexes on the store's tables other than its own). The file is read as it stands on disk, through the descriptor the
// check opened it with (DrawingFile.h), locked to be read, or, where its own journal or log holds something to play, a
// copy with that played into it (FilesBeside.h). A file that passes is written as it is. Any other is never written: a
// working copy is made from it, from its pages when they are sound (the objects the store never makes left out),
// otherwise from every row that can be read, in a fresh file; the store's indexes are made again in every working copy
// (Indexes.h), and what was found is stored in it (Findings.h).
#pragma once

#include <functional>
#include <string>

#include "kestrum/opening/Findings.h"

namespace kestrum_opening {

// The steps of making a working copy, for a test that acts between them.
enum class CopyStep {
    Examined,  // the drawing is judged (examined, or found to be a working copy made here); the copy is not written
};
using CopyHook = std::function<void(CopyStep)>;

// Makes destination the working copy of the drawing at source. The source, and what stands beside it, is never
// written: what its own journal or log holds to play is played into a copy of its own (FilesBeside.h); anything else
// beside it at those names is never played (and found). The destination is made, exclusively, or is an empty file of
// the caller's own with one name; anything else there (a file that holds anything, the source itself under another name
// or through a hard link, a link, another user's file) is refused and left as it was. A destination this call made is
// removed again when it fails, one it was given is emptied again. findings receives what was found (stored in the copy
// as well). A ZPD_COPY_ code: ZPD_COPY_OK; ZPD_COPY_BAD_PATH (no path, or the destination is the source);
// ZPD_COPY_CANNOT_CREATE (the destination cannot be made or holds something); ZPD_COPY_READ_FAILED (source is no
// database, nothing of a drawing can be read from it, or it changed while it was read); ZPD_COPY_WRITE_FAILED (the copy
// cannot be written, or the source is larger than the process may write to a file, SizeLimit.h: then nothing is
// written, the destination not even made, and why names the limit); why says which. hook, when given,
// is called at each step.
int MakeCheckedCopy(const char* source, const char* destination, CheckFindings& findings, std::string& why,
                    const CopyHook& hook = {});

}  // namespace kestrum_opening
