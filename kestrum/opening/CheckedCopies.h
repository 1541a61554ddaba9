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

}  // namespace kestrum_opening
