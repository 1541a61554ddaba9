// The guard of a FIFO: a watcher that waits for the read to return, and lets the reader go only
// once the tests' wait limit has passed without it.
#include "GuardedFifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "WaitLimit.h"

namespace pelorin_test {

namespace {

// How often a reader is let go once the guard has given up: the read may open the FIFO more
// than once, and each open that waits needs a writer of its own. This is no criterion, only how
// soon a waiting test ends.
constexpr std::chrono::milliseconds kReleaseInterval(10);

// Waits on a thread of its own for the read to return; when the wait limit passes first, it
// gives up on the read and lets the reader go until the read returns.
class Watch {
public:
    explicit Watch(std::function<void()> release)
        : thread_([this, release = std::move(release)] {
              std::unique_lock<std::mutex> lock(mutex_);
              const auto done = [this] { return returned_; };
              if (told_.wait_for(lock, std::chrono::milliseconds(kWaitLimitMs), done)) return;
              gaveUp_ = true;
              while (!told_.wait_for(lock, kReleaseInterval, done)) release();
          }) {}
    ~Watch() {
        if (thread_.joinable()) returned();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    /// Says that the read returned and ends the watch: whether it had given up on the read.
    bool returned() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            returned_ = true;
        }
        told_.notify_all();
        thread_.join();
        return gaveUp_;
    }

private:
    std::mutex mutex_;
    std::condition_variable told_;  // told when the read returned
    bool returned_ = false;
    bool gaveUp_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace

GuardedFifo::GuardedFifo(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) == 0) fifo_ = open(path.c_str(), O_PATH | O_CLOEXEC);
}

GuardedFifo::~GuardedFifo() {
    if (fifo_ >= 0) close(fifo_);
}

void GuardedFifo::release() const {
    // Opening the descriptor's entry in /proc opens the FIFO it holds, not a path.
    const std::string fifo = "/proc/self/fd/" + std::to_string(fifo_);
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
}

bool GuardedFifo::readerWaited(const std::function<void()>& read) {
    Watch watch([this] { release(); });
    read();
    return watch.returned();
}

bool ReaderWaitedOn(GuardedFifo* fifo, const std::function<void()>& read) {
    if (fifo != nullptr) return fifo->readerWaited(read);
    read();
    return false;
}

}  // namespace pelorin_test
