// A file another program keeps appending to, for tests of code that must refuse a file that
// changes while it is read: made with the bytes given, it grows by a piece each time this program
// reads it with pread (GrowingFile.cpp gives the program its own pread, the system's but for that
// file), before the read is made. So a reader finds it grown past what it examined at the first
// read it makes after examining it, however busy the machine. A reader that read on to the end
// would take what was added: the file stops growing once a MiB has been added, so that such a
// reader ends. One at a time.
#pragma once

#include <string>

namespace pelorin_test {

class GrowingFile {
public:
    GrowingFile(std::string path, const std::string& bytes);
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    const std::string& path() const { return path_; }
    /// How often it grew so far.
    long growths() const;

private:
    std::string path_;
};

}  // namespace pelorin_test
