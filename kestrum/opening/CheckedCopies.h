// The working copies this process made (MakeCheckedCopy), remembered by their file's identity, so
// that the store opening one that nobody changed since does not check it again: what the check
// found is stored in the copy itself (Findings.h), this is only what spares the second reading.
// The identity is judged by its change time (media/FileIdentity.h), which every change gives a new
// one: a copy written over and given its old modification time back is checked again.
#pragma once

#include "media/FileIdentity.h"

namespace kestrum_opening {

// Remembers the copy of the identity (the oldest forgotten once there are many).
void RememberCheckedCopy(const media::FileIdentity& copy);
// Whether the file of the identity is a copy made here and unchanged since.
bool IsCheckedCopy(const media::FileIdentity& file);
// Renames the file at from to `to` (as rename() does, replacing what `to` names). A copy made here
// and unchanged since stays one after the rename (media::changeOwnNames), which gives it a new
// change time: its open under its new name does not check it again. Anything else is renamed all
// the same and is checked at its open. 0, or -1 with errno set.
int RenameCheckedCopy(const char* from, const char* to);

}  // namespace kestrum_opening
