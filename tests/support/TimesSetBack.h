// A file changed the way an author who can still write it passes the change off: the same file,
// the same size, and the access and modification times it had before (all that a judgement by
// modification time looks at), for tests of code that must see the change all the same; and the
// file's bytes written over so.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace pelorin_test {

// Runs change on the file at path (which must keep it the same file, of the same size), then gives
// the file back the times it had.
inline void ChangeWithTimesSetBack(const std::string& path, const std::function<void()>& change) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0) << path;
    change();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Writes bytes over the file at path in place (the same file, the same size) and gives it back the
// times it had.
inline void WriteOverWithTimesSetBack(const std::string& path, const std::string& bytes) {
    ChangeWithTimesSetBack(path, [&] {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        close(fd);
    });
}

}  // namespace pelorin_test
