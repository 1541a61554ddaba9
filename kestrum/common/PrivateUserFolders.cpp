// The folders of this user's private state and caches (PrivateUserFolders.h).
#include "kestrum/common/PrivateUserFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace kestrum_common {

namespace {

// Where a base folder is when its variable names none: below the home folder.
struct BaseFolder {
    const char* variable;
    const char* belowHome[2];  // each in the one before (null: none), made (mode 0700) when missing
};
const BaseFolder kStateFolder = {"XDG_STATE_HOME", {".local", "state"}};
const BaseFolder kCacheFolder = {"XDG_CACHE_HOME", {".cache", nullptr}};
// The library's folder in each.
const char kLibraryFolder[] = "pelorin";

// The base folder's path, made when missing; "" where there is none.
std::string BasePath(const BaseFolder& base) {
    const char* named = std::getenv(base.variable);
    if (named != nullptr && named[0] == '/') {
        (void)::mkdir(named, 0700);
        return named;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    std::string path = home;
    for (const char* folder : base.belowHome) {
        if (folder == nullptr) break;
        path += std::string("/") + folder;
        (void)::mkdir(path.c_str(), 0700);
    }
    return path;
}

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

// The folders names, each in the one before, in the folder at base (each made, mode 0700, when
// missing, and none reached through a link), the last open as a folder when it is this user's and
// no one else may enter it; -1 otherwise. Its path in path, when given.
int OpenBelow(const std::string& base, std::initializer_list<const char*> names, std::string* path) {
    if (base.empty()) return -1;
    int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Nothing is made in another user's folder (root's library, handed a user's environment, would
    // make folders there that user could then not enter).
    struct stat baseSt;
    if (at >= 0 && (::fstat(at, &baseSt) != 0 || baseSt.st_uid != ::geteuid())) {
        ::close(at);
        return -1;
    }
    std::string below = base;
    for (const char* name : names) {
        at = EnterFolder(at, name);
        below += std::string("/") + name;
    }
    struct stat st;
    if (at >= 0 && (::fstat(at, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(at);
        return -1;
    }
    if (at >= 0 && path != nullptr) *path = below;
    return at;
}

}  // namespace

int OpenPrivateStateFolder(const char* name) {
    return OpenBelow(BasePath(kStateFolder), {kLibraryFolder, name}, nullptr);
}

int OpenPrivateCacheFolder(const char* name, std::string& path) {
    return OpenBelow(BasePath(kCacheFolder), {kLibraryFolder, name}, &path);
}

int OpenPrivateFolderIn(const std::string& folder, const char* name, std::string& path) {
    return OpenBelow(folder, {name}, &path);
}

}  // namespace kestrum_common
