// Opening, examining and reading a file handed to the program, up to a bound and the size
// examined, refusing one that changes while it is read.
#include "media/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace media {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Marks result as refused for the reason given.
void refuse(BoundedFile* result, BoundedFile::Status status, const std::string& why) {
    result->status = status;
    result->why = why;
}

void refuseChanged(BoundedFile* result, const std::string& how) {
    refuse(result, BoundedFile::Status::Changed, "it changed while it was read (" + how + ")");
}

}  // namespace

BoundedReader::BoundedReader(int fd, std::string path, const Identity& examined)
    : m_fd(fd), m_path(std::move(path)), m_examined(examined) {}

BoundedReader::~BoundedReader() { ::close(m_fd); }

std::unique_ptr<BoundedReader> BoundedReader::open(const std::string& path, size_t maxBytes, BoundedFile* result) {
    *result = BoundedFile();
    // No blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        result->status = error == ENOENT ? BoundedFile::Status::Missing : BoundedFile::Status::Unreadable;
        if (error != ENOENT) result->why = std::string("it cannot be opened: ") + std::strerror(error);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        result->status = BoundedFile::Status::Unreadable;
        result->why = std::string("it cannot be examined: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        result->status = BoundedFile::Status::NotRegular;
        result->why = std::string("it is ") + kindOf(info.st_mode) + ", not a regular file";
        ::close(fd);
        return nullptr;
    }
    result->status = BoundedFile::Status::Read;
    result->size = info.st_size > 0 ? static_cast<unsigned long long>(info.st_size) : 0;
    result->truncated = result->size > maxBytes;
    if (result->truncated) {
        result->why =
            "it holds " + std::to_string(result->size) + " bytes, more than the " + std::to_string(maxBytes) + " read";
    }
    Identity examined;
    examined.device = static_cast<unsigned long long>(info.st_dev);
    examined.inode = static_cast<unsigned long long>(info.st_ino);
    examined.size = result->size;
    examined.modifiedSeconds = static_cast<long long>(info.st_mtim.tv_sec);
    examined.modifiedNanoseconds = static_cast<long long>(info.st_mtim.tv_nsec);
    return std::unique_ptr<BoundedReader>(new BoundedReader(fd, path, examined));
}

long long BoundedReader::readAt(unsigned long long offset, char* buffer, size_t count, BoundedFile* result) {
    if (offset >= m_examined.size) return 0;
    const size_t wanted = static_cast<size_t>(std::min<unsigned long long>(count, m_examined.size - offset));
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_fd, buffer + got, wanted - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(result, BoundedFile::Status::Unreadable, std::string("it cannot be read: ") + std::strerror(errno));
            return -1;
        }
        if (n == 0) {
            refuseChanged(result, "it ended after " + std::to_string(offset + got) + " of the " +
                                      std::to_string(m_examined.size) + " bytes it held");
            return -1;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<long long>(got);
}

bool BoundedReader::unchanged(BoundedFile* result) {
    char probe = 0;
    ssize_t more = 0;
    do {
        more = ::pread(m_fd, &probe, 1, static_cast<off_t>(m_examined.size));
    } while (more < 0 && errno == EINTR);
    if (more > 0) {
        refuseChanged(result, "it grew past the " + std::to_string(m_examined.size) + " bytes it held");
        return false;
    }
    struct stat now {};
    if (fstat(m_fd, &now) != 0) {
        refuse(result, BoundedFile::Status::Unreadable, std::string("it cannot be examined: ") + std::strerror(errno));
        return false;
    }
    if (static_cast<unsigned long long>(now.st_size) != m_examined.size) {
        refuseChanged(result,
                      "it held " + std::to_string(m_examined.size) + " bytes, then " + std::to_string(now.st_size));
        return false;
    }
    if (static_cast<long long>(now.st_mtim.tv_sec) != m_examined.modifiedSeconds ||
        static_cast<long long>(now.st_mtim.tv_nsec) != m_examined.modifiedNanoseconds) {
        refuseChanged(result, "it was written to");
        return false;
    }
    struct stat named {};
    if (stat(m_path.c_str(), &named) != 0 || static_cast<unsigned long long>(named.st_dev) != m_examined.device ||
        static_cast<unsigned long long>(named.st_ino) != m_examined.inode) {
        refuseChanged(result, "its name now names another file, or none");
        return false;
    }
    return true;
}

BoundedFile examineBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    BoundedReader::open(path, maxBytes, &result);
    return result;
}

BoundedFile readBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    const std::unique_ptr<BoundedReader> reader = BoundedReader::open(path, maxBytes, &result);
    if (reader == nullptr) {
        return result;
    }
    const size_t wanted = static_cast<size_t>(std::min<unsigned long long>(result.size, maxBytes));
    result.bytes.resize(wanted);
    if (reader->readAt(0, &result.bytes[0], wanted, &result) < 0 || !reader->unchanged(&result)) {
        result.bytes.clear();
        result.truncated = false;
    }
    return result;
}

}  // namespace media
