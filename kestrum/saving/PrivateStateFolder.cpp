// The folders of this user's private state (PrivateStateFolder.h).
#include "kestrum/saving/PrivateStateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace kestrum_saving {

namespace {

// Where the state folder is when $XDG_STATE_HOME names none: below the home folder.
const char* const kDefaultStateFolders[] = {".local", "state"};
// The library's folder in it.
const char kLibraryFolder[] = "pelorin";

// The folder `name` in the folder open as at (made, mode 0700, when missing), opened without
// following a link; -1 when it cannot be. Closes at.
int EnterFolder(int at, const char* name) {
    if (at < 0) return -1;
    int fd = -1;
    if (::mkdirat(at, name, 0700) == 0 || errno == EEXIST)
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(at);
    return fd;
}

}  // namespace

int OpenPrivateStateFolder(const char* name) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else if (home != nullptr && home[0] == '/') {
        base = home;
        for (const char* folder : kDefaultStateFolders) {
            base += std::string("/") + folder;
            (void)::mkdir(base.c_str(), 0700);
        }
    } else {
        return -1;
    }
    (void)::mkdir(base.c_str(), 0700);
    int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Nothing is made in another user's state folder (root's library, handed a user's environment,
    // would make folders there that user could then not enter).
    struct stat baseSt;
    if (at >= 0 && (::fstat(at, &baseSt) != 0 || baseSt.st_uid != ::geteuid())) {
        ::close(at);
        return -1;
    }
    at = EnterFolder(at, kLibraryFolder);
    at = EnterFolder(at, name);
    struct stat st;
    if (at >= 0 && (::fstat(at, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(at);
        return -1;
    }
    return at;
}

}  // namespace kestrum_saving
