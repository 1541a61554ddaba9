// Opening, examining and reading a small file up to a bound.
#include "BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

NS_CC_BEGIN

namespace {

// Called only after S_ISREG has failed, so a regular file does not reach it.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Opens and examines the file; the descriptor (or -1) is returned, result filled in.
int openExamined(const std::string& path, size_t maxBytes, BoundedFile* result) {
    // No blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the message may make calls that change errno.
        const int error = errno;
        result->status = error == ENOENT ? BoundedFile::Status::Missing : BoundedFile::Status::Unreadable;
        if (error != ENOENT) result->why = std::string("it cannot be opened: ") + std::strerror(error);
        return -1;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be read even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0) {
        result->status = BoundedFile::Status::Unreadable;
        result->why = std::string("it cannot be examined: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        result->status = BoundedFile::Status::NotRegular;
        result->why = std::string("it is ") + kindOf(info.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    result->status = BoundedFile::Status::Read;
    // A negative size is taken as 0, since the cast to an unsigned type would turn it into a huge
    // one.
    result->size = info.st_size > 0 ? static_cast<unsigned long long>(info.st_size) : 0;
    result->truncated = result->size > maxBytes;
    if (result->truncated) {
        result->why =
            "it holds " + std::to_string(result->size) + " bytes, more than the " + std::to_string(maxBytes) + " read";
    }
    return fd;
}

}  // namespace

// Clears the caller's object first, so one that is reused carries no status, text or bytes over
// from an earlier file.
int openBoundedFile(const std::string& path, size_t maxBytes, BoundedFile* result) {
    *result = BoundedFile();
    return openExamined(path, maxBytes, result);
}

BoundedFile examineBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    const int fd = openExamined(path, maxBytes, &result);
    if (fd >= 0) ::close(fd);
    return result;
}

BoundedFile readBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    const int fd = openExamined(path, maxBytes, &result);
    if (fd < 0) {
        return result;
    }
    // the size fstat gave and one byte more, to see whether the file grew past the bound since
    result.bytes.resize(static_cast<size_t>(std::min<unsigned long long>(result.size, maxBytes)) + 1);
    size_t got = 0;
    // read() may return fewer bytes than asked for, so it is repeated until the buffer is full or
    // the file ends.
    while (got < result.bytes.size()) {
        const ssize_t n = ::read(fd, &result.bytes[got], result.bytes.size() - got);
        if (n < 0) {
            // A signal interrupted the call before any data came; that is no error, so try again.
            if (errno == EINTR) continue;
            result.status = BoundedFile::Status::Unreadable;
            result.why = std::string("it cannot be read: ") + std::strerror(errno);
            result.bytes.clear();
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Only the extra byte can bring got past the bound. With maxBytes 100 and a file of 100 bytes
    // at fstat, the buffer has 101; if all are filled, the file has grown, so 100 are kept and
    // truncated is set. A file already found too large keeps its earlier message.
    if (got > maxBytes) {
        got = maxBytes;
        if (!result.truncated) {
            result.truncated = true;
            result.why = "it holds more than the " + std::to_string(maxBytes) + " bytes read";
        }
    }
    // Cuts off the extra byte and any part left unfilled because the file had shrunk.
    result.bytes.resize(got);
    result.bytes.shrink_to_fit();
    return result;
}

NS_CC_END
