// The keys that prove the findings stored in working copies (FindingsKey.h).
#include "kestrum/opening/FindingsKey.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "kestrum/common/PrivateUserFolders.h"
#include "kestrum/common/RandomText.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

using kestrum_common::RandomBytes;
using kestrum_common::RandomHexDigits;

namespace {

// The key's folder in this user's private state, and its name there.
const char kKeysFolder[] = "keys";
const char kKeyEntry[] = "findings";
// The name a new key is written under before it takes its place: the key's, this, and random digits.
const char kUnfinished[] = ".new-";
const size_t kUnfinishedDigits = 16;

// The key of the keys' folder open as folder: a regular file of this user's that only the user may
// read or write, exactly a key long (read no further). "" otherwise.
std::string ReadKey(int folder) {
    const int fd = ::openat(folder, kKeyEntry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::string();
    struct stat st {};
    char key[kFindingsKeyBytes];
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      (st.st_mode & 077) == 0 && st.st_size == off_t(sizeof key) &&
                      media::readWhole(fd, 0, key, sizeof key).whole();
    ::close(fd);
    return read ? std::string(key, sizeof key) : std::string();
}

// Makes a key in the keys' folder open as folder: written and synced under a name of its own, then
// given the key's name. What the folder holds at the key's name is read afterwards.
void MakeKey(int folder) {
    unsigned char key[kFindingsKeyBytes];
    std::string digits;
    if (!RandomBytes(key, sizeof key) || !RandomHexDigits(kUnfinishedDigits, digits)) return;
    const std::string unfinished = std::string(kKeyEntry) + kUnfinished + digits;
    const int fd = ::openat(folder, unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = media::writeWhole(fd, 0, key, sizeof key) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    // Beside nothing (linked: of processes that make it at once, the first one's stands; moved, on
    // a file system without hard links); over what stands there only while it holds no key.
    if (written && ::linkat(folder, unfinished.c_str(), folder, kKeyEntry, 0) != 0) {
        if (errno != EEXIST)
            (void)::renameat2(folder, unfinished.c_str(), folder, kKeyEntry, RENAME_NOREPLACE);
        else if (ReadKey(folder).empty())
            (void)::renameat(folder, unfinished.c_str(), folder, kKeyEntry);
    }
    if (written) (void)::fsync(folder);
    ::unlinkat(folder, unfinished.c_str(), 0);
}

// This user's key in the private state: read, or made first when make says so and none is read.
// "" where there is none.
std::string KeptKey(bool make) {
    const int folder = kestrum_common::OpenPrivateStateFolder(kKeysFolder);
    if (folder < 0) return std::string();
    std::string key = ReadKey(folder);
    if (key.empty() && make) {
        MakeKey(folder);
        key = ReadKey(folder);
    }
    ::close(folder);
    return key;
}

// The keys this process made, a user each (a thread may act as another user than the process).
struct ProcessKeys {
    std::mutex mutex;
    std::map<uid_t, std::string> keys;
};

ProcessKeys& MadeHere() {
    static ProcessKeys* keys = new ProcessKeys;  // lives as long as the process
    return *keys;
}

// The process's key for this user: made now when make says so and there is none. "" otherwise.
std::string ProcessKey(bool make) {
    ProcessKeys& here = MadeHere();
    std::lock_guard<std::mutex> lk(here.mutex);
    const uid_t user = ::geteuid();
    const auto found = here.keys.find(user);
    if (found != here.keys.end()) return found->second;
    unsigned char key[kFindingsKeyBytes];
    if (!make || !RandomBytes(key, sizeof key)) return std::string();
    return here.keys[user] = std::string(reinterpret_cast<const char*>(key), sizeof key);
}

}  // namespace

std::string FindingsKeyToStore() {
    const std::string kept = KeptKey(true);
    return kept.empty() ? ProcessKey(true) : kept;
}

std::vector<std::string> FindingsKeysToProve() {
    std::vector<std::string> keys;
    const std::string kept = KeptKey(false), own = ProcessKey(false);
    if (!kept.empty()) keys.push_back(kept);
    if (!own.empty()) keys.push_back(own);
    return keys;
}

}  // namespace kestrum_opening
