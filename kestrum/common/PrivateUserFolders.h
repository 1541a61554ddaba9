// The folders of this user's that the library keeps across runs, each only the user may enter, so
// that what the library finds there is what it put there for this user:
// - in the private state, below $XDG_STATE_HOME/pelorin, else ~/.local/state/pelorin: the records
//   of saves in progress (SaveRecord.h) and the key that proves the findings stored in working
//   copies (FindingsKey.h);
// - in the caches, below $XDG_CACHE_HOME/pelorin, else ~/.cache/pelorin: the working copies a
//   damaged drawing that may not be replaced is opened from (PrivateCopies.h).
#pragma once

#include <string>

namespace kestrum_common {

// The folder `name` (a plain name) of this user's private state, open as a folder; -1 where there
// is none. It is made (mode 0700) when missing, and used only when it is this user's and no one
// else may enter it. The state folder itself must be the user's, and may be reached through links
// the user made (a home on another disk); the two folders below it are the library's own and are
// never reached through one.
int OpenPrivateStateFolder(const char* name);

// The folder `name` (a plain name) of this user's caches, as OpenPrivateStateFolder gives one of
// the private state; its path (for messages, and for what names files by path) in path.
int OpenPrivateCacheFolder(const char* name, std::string& path);

// The folder `name` (a plain name) in folder, a folder of this user's alone (the private temporary
// folder, say): made (mode 0700) when missing, never reached through a link, and used only when it
// is this user's and no one else may enter it; -1 otherwise. Its path in path.
int OpenPrivateFolderIn(const std::string& folder, const char* name, std::string& path);

}  // namespace kestrum_common
