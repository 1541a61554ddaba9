// The private temporary folder of this user (KSPrivateTempDirectory): where it is, and the rules a
// folder must meet to be used as it, this user's alone: reached without a link, owned by the
// user, no one else may enter it. A folder that does not meet them is refused with a line on
// standard error, said once a run however often the folder is asked for.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kestrum/kestrum.h"
#include "kestrum/common/Sayable.h"

namespace {

// Why the folder at path is not this user's alone, or "" when it is.
std::string NotPrivate(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::string("it cannot be examined: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != getuid()) return "it belongs to user " + std::to_string(st.st_uid);
    if ((st.st_mode & 077) != 0) return "others may enter it";
    return "";
}

// Prints the line on standard error unless this run has printed it already: the folder is asked
// for at every replay, brush preview and copy, and what is wrong with it stays wrong.
void SayOnce(const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    if (said.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

// The folder at path, made (mode 0700) when missing; false, with a line saying why, when it is
// not this user's alone.
bool MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SayOnce("kestrum: the private temporary folder " + kestrum_common::SayablePath(path) +
                " cannot be made: " + std::strerror(errno));
        return false;
    }
    const std::string why = NotPrivate(path);
    if (!why.empty()) {
        SayOnce("kestrum: " + kestrum_common::SayablePath(path) +
                " is not used as the private temporary folder: " + why);
        return false;
    }
    return true;
}

bool CopyOut(const std::string& path, char* dst, int size) {
    if (dst == nullptr || size <= 0 || path.size() + 1 > size_t(size)) return false;
    std::memcpy(dst, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

extern "C" {

KESTRUM_API int KSPrivateTempDirectory(char* dst, int size) {
    // One folder for this user, the same in every run, so that what one run leaves (the copied
    // layer) the next one finds and nothing piles up: in the session's runtime folder, which is
    // this user's alone, when there is one; else named after the user in the temporary folder.
    // A name there that someone else took first is refused (and said), and the folder is made
    // in the user's own caches folder instead, where no one else can take it.
    std::vector<std::string> candidates;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && NotPrivate(runtime).empty()) {
        candidates.push_back(std::string(runtime) + "/pelorin");
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        candidates.push_back(base + "/pelorin-" + std::to_string(getuid()));
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        if (cache != nullptr && cache[0] == '/') {
            candidates.push_back(std::string(cache) + "/pelorin-temporary");
        } else if (home != nullptr && home[0] == '/') {
            candidates.push_back(std::string(home) + "/.cache/pelorin-temporary");
        }
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        // the caches folder may not be there yet
        if (i > 0) mkdir(candidates[i].substr(0, candidates[i].rfind('/')).c_str(), 0700);
        if (MakePrivateFolder(candidates[i])) return CopyOut(candidates[i], dst, size) ? ZPD_OK : ZPD_ERR_BAD_ARGUMENT;
    }
    return ZPD_ERR_SYSTEM;
}

}  // extern "C"
