// A FIFO for tests of code that must never wait on one. While it lives a thread keeps opening it
// for writing without blocking, which succeeds only while a reader waits on it, and closes it at
// once: a reader that blocks on the FIFO gets an empty file instead of hanging the test, and the
// guard counts how often it had to release one.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace pelorin_test {

class GuardedFifo {
public:
    explicit GuardedFifo(std::string path) : path_(std::move(path)) {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        if (made_) watcher_ = std::thread([this] { watch(); });
    }
    ~GuardedFifo() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
    }
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool made() const { return made_; }
    /// How often a reader was found waiting (and released).
    int released() const { return released_; }

private:
    void watch() {
        while (!stop_) {
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++released_;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> released_{0};
    std::thread watcher_;
};

}  // namespace pelorin_test
