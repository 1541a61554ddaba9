// A file another program keeps appending to, for tests of code that must refuse a file that
// changes while it is read: made with the bytes given, then grown by a thread of its own, a few
// KiB at a time with a short pause between (slower than any reader, so that a reader that reads
// to the end catches up with it), from the moment it is made until it goes. So that it does not
// fill the disk, every 16 MiB added are cut off again at once, and the growing goes on.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace pelorin_test {

class GrowingFile {
public:
    GrowingFile(std::string path, const std::string& bytes) : path_(std::move(path)) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
        grower_ = std::thread([this] { grow(); });
    }
    ~GrowingFile() {
        stop_ = true;
        if (grower_.joinable()) grower_.join();
    }
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    const std::string& path() const { return path_; }
    /// How often it grew so far.
    long growths() const { return growths_; }

private:
    static constexpr size_t kChunkBytes = 4096;
    static constexpr size_t kChunksBeforeCut = 4096;

    void grow() {
        const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return;
        const off_t made = lseek(fd, 0, SEEK_END);
        const std::string chunk(kChunkBytes, '\x5a');
        for (size_t added = 0; !stop_; ++added) {
            if (added == kChunksBeforeCut) {
                added = 0;
                if (ftruncate(fd, made) != 0) break;
            }
            if (write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size())) ++growths_;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        close(fd);
    }

    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<long> growths_{0};
    std::thread grower_;
};

}  // namespace pelorin_test
