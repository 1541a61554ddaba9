// The file that grows as it is read (GrowingFile.h): this program's pread, which adds a piece to
// that file before it reads from it. (This program's own definition is the one its code and its
// libraries call; the system's is found after it.)
#include "GrowingFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace {

constexpr size_t kPieceBytes = 4096;
constexpr size_t kMostAddedBytes = size_t(1) << 20;

// The growing file, while one lives: which file it is, and the descriptor pieces are added with.
struct Growth {
    std::mutex mutex;
    std::atomic<bool> armed{false};
    dev_t device = 0;
    ino_t inode = 0;
    int appender = -1;
    size_t added = 0;
    std::atomic<long> growths{0};
};

Growth& TheGrowth() {
    static Growth growth;
    return growth;
}

// Adds a piece to the growing file when fd reads it.
void GrowWhenRead(int fd) {
    Growth& g = TheGrowth();
    if (!g.armed.load()) return;
    struct stat info {};
    if (fstat(fd, &info) != 0) return;
    std::lock_guard<std::mutex> lk(g.mutex);
    if (!g.armed.load() || info.st_dev != g.device || info.st_ino != g.inode || g.added >= kMostAddedBytes) return;
    static const char piece[kPieceBytes] = {};
    if (write(g.appender, piece, sizeof piece) == static_cast<ssize_t>(sizeof piece)) {
        g.added += sizeof piece;
        ++g.growths;
    }
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "pread"));
    GrowWhenRead(fd);
    return real(fd, buffer, count, offset);
}

namespace pelorin_test {

GrowingFile::GrowingFile(std::string path, const std::string& bytes) : path_(std::move(path)) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    Growth& g = TheGrowth();
    std::lock_guard<std::mutex> lk(g.mutex);
    struct stat info {};
    g.appender = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (g.appender < 0 || fstat(g.appender, &info) != 0) return;
    g.device = info.st_dev;
    g.inode = info.st_ino;
    g.added = 0;
    g.growths = 0;
    g.armed = true;
}

GrowingFile::~GrowingFile() {
    Growth& g = TheGrowth();
    std::lock_guard<std::mutex> lk(g.mutex);
    g.armed = false;
    if (g.appender >= 0) close(g.appender);
    g.appender = -1;
}

long GrowingFile::growths() const { return TheGrowth().growths.load(); }

}  // namespace pelorin_test
