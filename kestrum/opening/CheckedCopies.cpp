// The working copies made in this process (see CheckedCopies.h).
#include "kestrum/opening/CheckedCopies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>

namespace kestrum_opening {

namespace {

// Working copies remembered at most (the oldest is forgotten first: it is checked again).
const size_t kRememberedCopies = 16;

struct Remembered {
    std::mutex mutex;
    std::deque<media::FileIdentity> copies;
};

Remembered& Copies() {
    static Remembered* copies = new Remembered;  // lives as long as the process
    return *copies;
}

}  // namespace

void RememberCheckedCopy(const media::FileIdentity& copy) {
    Remembered& r = Copies();
    std::lock_guard<std::mutex> lk(r.mutex);
    r.copies.erase(std::remove_if(r.copies.begin(), r.copies.end(),
                                  [&copy](const media::FileIdentity& id) { return id.sameFile(copy); }),
                   r.copies.end());
    r.copies.push_back(copy);
    if (r.copies.size() > kRememberedCopies) r.copies.pop_front();
}

bool IsCheckedCopy(const media::FileIdentity& file) {
    Remembered& r = Copies();
    std::lock_guard<std::mutex> lk(r.mutex);
    return std::find(r.copies.begin(), r.copies.end(), file) != r.copies.end();
}

int RenameCheckedCopy(const char* from, const char* to) {
    const auto move = [from, to] { return ::rename(from, to) == 0; };
    const int fd = ::open(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    media::FileIdentity copy;
    const bool checked =
        fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IsCheckedCopy(copy = media::FileIdentity::of(st));
    const bool moved = checked && media::changeOwnNames(fd, &copy, move);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (moved) {
        RememberCheckedCopy(copy);
        return 0;
    }
    // No copy made here, or one changed since (ESTALE): renamed as any other file.
    if (checked && error != ESTALE) {
        errno = error;
        return -1;
    }
    return move() ? 0 : -1;
}

}  // namespace kestrum_opening
