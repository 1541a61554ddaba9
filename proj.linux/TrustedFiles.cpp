// Opening folders and files that no one but the user or root can change, by descriptor.
#include "TrustedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace TrustedFiles {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

enum class Sticky { Refused, Allowed };

// Why the opened object may be changed by someone else, or "" when it is trusted.
std::string untrusted(const struct stat& info, Sticky sticky) {
    const uid_t me = geteuid();
    if (info.st_uid != me && info.st_uid != 0) {
        return "it belongs to user " + std::to_string(info.st_uid) + ", neither to you nor to root";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // In a sticky folder (as /tmp) others may add entries but not rename or remove the
        // entries of the user's or root's that the path goes on through.
        if (sticky == Sticky::Allowed && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
            return "";
        }
        return "group or others may write it";
    }
    return "";
}

std::string errorText(int error) { return std::strerror(error); }

// Opens name in parent as a folder (no link) and checks it; path names it in messages.
UniqueFd openCheckedFolder(int parent, const std::string& name, const std::string& path, Sticky sticky,
                           std::string* why) {
    UniqueFd fd(openat(parent, name.c_str(), kFolderFlags));
    if (!fd.valid()) {
        const int error = errno;
        struct stat entry {};
        if (fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
            *why = "the folder " + path + " is a link";
        } else if (error == ENOTDIR) {
            *why = path + " is not a folder";
        } else {
            *why = "the folder " + path + " cannot be opened: " + errorText(error);
        }
        return UniqueFd();
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        *why = "the folder " + path + " cannot be examined: " + errorText(errno);
        return UniqueFd();
    }
    const std::string reason = untrusted(info, sticky);
    if (!reason.empty()) {
        *why = "the folder " + path + " is not safe: " + reason;
        return UniqueFd();
    }
    return fd;
}

}  // namespace

UniqueFd openFolder(const std::string& path, std::string* resolved, std::string* why) {
    why->clear();
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
        if (errno != ENOENT) {
            *why = "the folder " + path + " cannot be found: " + errorText(errno);
        }
        return UniqueFd();
    }
    *resolved = real;
    UniqueFd folder(open("/", kFolderFlags));
    struct stat info {};
    if (!folder.valid() || fstat(folder.get(), &info) != 0) {
        *why = "the folder / cannot be opened: " + errorText(errno);
        return UniqueFd();
    }
    if (const std::string reason = untrusted(info, Sticky::Allowed); !reason.empty()) {
        *why = "the folder / is not safe: " + reason;
        return UniqueFd();
    }
    // one name at a time: the last folder is the one asked for, which may not be sticky
    std::string reached;
    size_t start = 1;
    while (start < resolved->size()) {
        size_t end = resolved->find('/', start);
        if (end == std::string::npos) end = resolved->size();
        const std::string name = resolved->substr(start, end - start);
        reached += "/" + name;
        const Sticky sticky = end < resolved->size() ? Sticky::Allowed : Sticky::Refused;
        folder = openCheckedFolder(folder.get(), name, reached, sticky, why);
        if (!folder.valid()) {
            return UniqueFd();
        }
        start = end + 1;
    }
    return folder;
}

UniqueFd openSubfolder(int parent, const std::string& name, const std::string& path, std::string* why) {
    return openCheckedFolder(parent, name, path, Sticky::Refused, why);
}

UniqueFd openFile(int parent, const std::string& name, std::string* why) {
    UniqueFd fd(openat(parent, name.c_str(), kFileFlags));
    if (!fd.valid()) {
        *why = "cannot be found: " + errorText(errno);
        return UniqueFd();
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        *why = "it cannot be examined: " + errorText(errno);
        return UniqueFd();
    }
    if (S_ISLNK(info.st_mode)) {
        *why = "it is a link";
        return UniqueFd();
    }
    if (!S_ISREG(info.st_mode)) {
        *why = "it is not a regular file";
        return UniqueFd();
    }
    if (const std::string reason = untrusted(info, Sticky::Refused); !reason.empty()) {
        *why = reason;
        return UniqueFd();
    }
    return fd;
}

}  // namespace TrustedFiles
