// The program's own fsync and fdatasync (see bench/SlowSync.h): the delay, the real call found
// through the dynamic linker as the next definition after the program's (the C library's), and
// the count. The program exports both names (bench/CMakeLists.txt), so that a shared library it
// loads (libkestrum.so, libsqlite3) binds its calls to them too.
#include "SlowSync.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<long long> g_fileSyncs{0};
std::atomic<long long> g_folderSyncs{0};
std::atomic<long long> g_delayMs{0};

using SyncCall = int (*)(int);

// The C library's definition of `name`; the program cannot run on without it.
SyncCall Next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::fprintf(stderr, "SlowSync: no %s after the program's own\n", name);
        std::abort();
    }
    return reinterpret_cast<SyncCall>(found);
}

bool IsFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

int Sync(SyncCall real, int fd, bool data) {
    const int saved = errno;
    (!data && IsFolder(fd) ? g_folderSyncs : g_fileSyncs).fetch_add(1);
    const long long delay = g_delayMs.load();
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    errno = saved;
    return real(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
    static const SyncCall real = Next("fsync");
    return Sync(real, fd, false);
}

extern "C" int fdatasync(int fd) {
    static const SyncCall real = Next("fdatasync");
    return Sync(real, fd, true);
}

namespace bench {

SyncCount SyncsMade() {
    SyncCount c;
    c.files = g_fileSyncs.load();
    c.folders = g_folderSyncs.load();
    return c;
}

SyncCount SyncsSince(const SyncCount& since) {
    SyncCount now = SyncsMade();
    now.files -= since.files;
    now.folders -= since.folders;
    return now;
}

SlowSyncs::SlowSyncs(std::chrono::milliseconds delay) : m_before(g_delayMs.exchange(delay.count())) {}

SlowSyncs::~SlowSyncs() { g_delayMs.store(m_before.count()); }

}  // namespace bench
