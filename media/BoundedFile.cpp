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

#include "media/ReadWhole.h"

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

// The file at path opened without blocking and examined on its descriptor, at once or (settled)
// once its change time is behind the clock: the descriptor of a regular file, with result's
// status Read, its size and whether it is larger than maxBytes; -1 with result saying what it is.
int openExamined(const std::string& path, size_t maxBytes, bool settled, BoundedFile* result, struct stat* info) {
    *result = BoundedFile();
    // No blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        result->status = error == ENOENT ? BoundedFile::Status::Missing : BoundedFile::Status::Unreadable;
        if (error != ENOENT) result->why = std::string("it cannot be opened: ") + std::strerror(error);
        return -1;
    }
    if (!(settled ? examineSettled(fd, info) : fstat(fd, info) == 0)) {
        refuse(result, BoundedFile::Status::Unreadable, std::string("it cannot be examined: ") + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        refuse(result, BoundedFile::Status::NotRegular,
               std::string("it is ") + kindOf(info->st_mode) + ", not a regular file");
        ::close(fd);
        return -1;
    }
    result->status = BoundedFile::Status::Read;
    result->size = FileIdentity::of(*info).size;
    result->truncated = result->size > maxBytes;
    if (result->truncated) {
        result->why =
            "it holds " + std::to_string(result->size) + " bytes, more than the " + std::to_string(maxBytes) + " read";
    }
    return fd;
}

// Reads the first wanted bytes of the file into result's bytes; nothing is kept of a file that
// changed meanwhile or cannot be read.
void readInto(BoundedReader& reader, size_t wanted, BoundedFile* result) {
    result->bytes.resize(wanted);
    if (reader.readAt(0, &result->bytes[0], wanted, result) < 0 || !reader.unchanged(result)) {
        result->bytes.clear();
        result->truncated = false;
    }
}

}  // namespace

BoundedReader::BoundedReader(int fd, std::string path, const FileIdentity& examined)
    : m_fd(fd), m_path(std::move(path)), m_examined(examined) {}

BoundedReader::~BoundedReader() { ::close(m_fd); }

std::unique_ptr<BoundedReader> BoundedReader::open(const std::string& path, size_t maxBytes, BoundedFile* result) {
    struct stat info {};
    // Settled: a change made while the file is read must give it another change time.
    const int fd = openExamined(path, maxBytes, true, result, &info);
    if (fd < 0) return nullptr;
    return std::unique_ptr<BoundedReader>(new BoundedReader(fd, path, FileIdentity::of(info)));
}

long long BoundedReader::readAt(unsigned long long offset, char* buffer, size_t count, BoundedFile* result) {
    if (offset >= m_examined.size) return 0;
    const size_t wanted = static_cast<size_t>(std::min<unsigned long long>(count, m_examined.size - offset));
    const WholeRead read = readWhole(m_fd, offset, buffer, wanted);
    switch (read.ending) {
    case WholeRead::Ending::Whole:
        return static_cast<long long>(read.bytes);
    case WholeRead::Ending::FileEnded:
        // short of the size examined: it shrank
        refuseChanged(result, "it ended after " + std::to_string(offset + read.bytes) + " of the " +
                                  std::to_string(m_examined.size) + " bytes it held");
        return -1;
    case WholeRead::Ending::Failed:
        break;
    }
    refuse(result, BoundedFile::Status::Unreadable, std::string("it cannot be read: ") + std::strerror(read.error));
    return -1;
}

bool BoundedReader::unchanged(BoundedFile* result) {
    // A byte past the size examined: it grew (a read that fails finds none, and the size says the rest).
    char probe = 0;
    if (readWhole(m_fd, m_examined.size, &probe, 1).whole()) {
        refuseChanged(result, "it grew past the " + std::to_string(m_examined.size) + " bytes it held");
        return false;
    }
    struct stat now {};
    if (fstat(m_fd, &now) != 0) {
        refuse(result, BoundedFile::Status::Unreadable, std::string("it cannot be examined: ") + std::strerror(errno));
        return false;
    }
    const FileIdentity current = FileIdentity::of(now);
    if (current.size != m_examined.size) {
        refuseChanged(result,
                      "it held " + std::to_string(m_examined.size) + " bytes, then " + std::to_string(current.size));
        return false;
    }
    // Checked before the change time, which a rename or a removal changes too.
    struct stat named {};
    if (stat(m_path.c_str(), &named) != 0 || !FileIdentity::of(named).sameFile(m_examined)) {
        refuseChanged(result, "its name now names another file, or none");
        return false;
    }
    if (current != m_examined) {
        refuseChanged(result, "it was written to, or its times or attributes were set");
        return false;
    }
    return true;
}

BoundedFile examineBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    struct stat info {};
    const int fd = openExamined(path, maxBytes, false, &result, &info);
    if (fd >= 0) ::close(fd);
    return result;
}

BoundedFile readBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    const std::unique_ptr<BoundedReader> reader = BoundedReader::open(path, maxBytes, &result);
    if (reader != nullptr)
        readInto(*reader, static_cast<size_t>(std::min<unsigned long long>(result.size, maxBytes)), &result);
    return result;
}

BoundedFile readWholeFile(const std::string& path, size_t maxBytes) {
    BoundedFile result;
    const std::unique_ptr<BoundedReader> reader = BoundedReader::open(path, maxBytes, &result);
    if (reader == nullptr) return result;
    if (result.truncated) {
        result.truncated = false;
        refuse(&result, BoundedFile::Status::TooLarge,
               "it holds " + std::to_string(result.size) + " bytes, more than the " + std::to_string(maxBytes) +
                   " taken in");
        return result;
    }
    readInto(*reader, static_cast<size_t>(result.size), &result);
    return result;
}

}  // namespace media
