// The keys that prove the findings stored in working copies (Findings.h). This user's key, 32
// random bytes, is kept in one file of the user's private state (PrivateUserFolders.h),
// "keys/findings": mode 0600, in a folder only the user may enter, made once (the first time
// findings are stored) and read at each proof. Where the user has no such folder (no home, a state
// folder that is not the user's or that the user may not write), findings are proved under a key
// the process makes at random for the user once: findings of copies made in this process are then
// still proved in this process, and in no other. A key names nothing and grants nothing: a digest
// under it says only "this user's library stored these rows", to this user's library alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrum_opening {

// How long a key is.
constexpr size_t kFindingsKeyBytes = 32;

// The key findings about to be stored are proved under: this user's kept key (made now when there
// is none yet, or when what stands at its name holds none), else the process's own for this user.
// "" when the system gives no randomness.
std::string FindingsKeyToStore();

// The keys stored findings are proved under, for this user: the kept key, when there is one, and
// the process's own, when it made one.
std::vector<std::string> FindingsKeysToProve();

}  // namespace kestrum_opening
