// Holding the private temporary folder and removing what killed runs left in it.
#include "TemporaryFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "SaidLine.h"

namespace {

// How long a start waits for an instance that is clearing the folder to be done.
constexpr int kLockAttempts = 100;
constexpr auto kLockPause = std::chrono::milliseconds(20);

const char* const kLeftoverEndings[] = {".qvdb", ".qvdb-journal", ".qvdb-wal", ".qvdb-shm", ".partial"};

bool endsWith(const std::string& name, const std::string& ending) {
    return name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

// Removes the leftovers among the folder's regular files (never a link or a folder); the count.
int removeLeftovers(int folder, const std::string& path) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        if (fd >= 0) close(fd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (TemporaryFolder::isLeftover(entry->d_name)) names.emplace_back(entry->d_name);
    }
    int removed = 0;
    for (const std::string& name : names) {
        struct stat info {};
        if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            if (unlinkat(dirfd(dir), name.c_str(), 0) == 0) {
                ++removed;
            } else {
                said_line::sayLine("Pelorin: %s/%s, left by an earlier run, cannot be removed: %s\n", path.c_str(),
                                   name.c_str(), std::strerror(errno));
            }
        }
    }
    closedir(dir);
    return removed;
}

}  // namespace

bool TemporaryFolder::isLeftover(const std::string& name) {
    for (const char* ending : kLeftoverEndings) {
        if (endsWith(name, ending)) return true;
    }
    return false;
}

std::unique_ptr<TemporaryFolder> TemporaryFolder::hold(const std::string& folder) {
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        said_line::sayLine("Pelorin: the private temporary folder %s cannot be opened: %s\n", folder.c_str(),
                           std::strerror(errno));
        return nullptr;
    }
    // Alone: no other instance holds the folder, so nothing in it is in use.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        const int removed = removeLeftovers(fd.get(), folder);
        if (removed > 0) {
            said_line::sayLine("Pelorin: %d file%s that earlier runs left in %s %s removed\n", removed,
                               removed == 1 ? "" : "s", folder.c_str(), removed == 1 ? "is" : "are");
        }
        flock(fd.get(), LOCK_SH);
        return std::unique_ptr<TemporaryFolder>(new TemporaryFolder(std::move(fd), true, removed));
    }
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (flock(fd.get(), LOCK_SH | LOCK_NB) == 0) break;
        std::this_thread::sleep_for(kLockPause);
    }
    return std::unique_ptr<TemporaryFolder>(new TemporaryFolder(std::move(fd), false, 0));
}
