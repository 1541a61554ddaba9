// The folders of this user's private state that the library keeps across runs: below
// $XDG_STATE_HOME/pelorin, else ~/.local/state/pelorin (the records of saves in progress,
// SaveRecord.h; the tokens of the working copies made for this user, FindingsTokens.h). Only the
// user may enter them, so that what the library finds there is what it put there for this user.
#pragma once

namespace kestrum_saving {

// The folder `name` (a plain name) of this user's private state, open as a folder; -1 where there
// is none. It is made (mode 0700) when missing, and used only when it is this user's and no one
// else may enter it. The state folder itself must be the user's, and may be reached through links
// the user made (a home on another disk); the two folders below it are the library's own and are
// never reached through one.
int OpenPrivateStateFolder(const char* name);

}  // namespace kestrum_saving
