// A FIFO for tests of code that must never wait on one. While it lives a thread keeps looking
// for a thread of the process that waits in the open of a FIFO for a writer, and then opens it
// for writing without blocking (which succeeds only while a reader has it open) and closes it at
// once: a reader that blocks on the FIFO gets an empty file instead of hanging the test, and the
// guard counts how often it had to release one. A reader that opens it without blocking, looks
// at it and closes it again is not counted, however long a loaded machine keeps it open.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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
    // Whether a thread of the process waits in the open of a FIFO: the kernel names that wait
    // "wait_for_partner" in /proc/self/task/*/wchan. Where it names no wait at all (every thread
    // shows "0"), a reader cannot be told from a waiting one: taken as waiting, so that the
    // reader is let go either way.
    static bool aReaderWaits() {
        bool waitsNamed = false;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::string wait;
            std::ifstream(task.path() / "wchan") >> wait;
            if (wait == "wait_for_partner" || wait == "fifo_open") return true;
            waitsNamed = waitsNamed || (!wait.empty() && wait != "0");
        }
        return !waitsNamed;
    }

    void watch() {
        while (!stop_) {
            if (aReaderWaits()) {
                const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++released_;
                    close(fd);
                }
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
