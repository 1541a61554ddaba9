// The working copies made in this process (see CheckedCopies.h).
#include "kestrum/opening/CheckedCopies.h"

#include <algorithm>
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

}  // namespace kestrum_opening
