// Reading, checking and writing name list files.
#include "NameList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoundedFile.h"
#include "platform/CCFileUtils.h"

namespace NameList {

const char* const kPreviewSuffix = "_prev.png";
const char* const kImageSuffix = ".png";

namespace {

// The longest part of a skipped entry a message quotes.
constexpr size_t kQuotedBytes = 80;

// White space between names, as the C locale has it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool hasControlCharacter(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// Writes all of the bytes to fd; false on an error.
bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Where a read of a list's first bytes stopped.
struct Scan {
    /// The offset of the first byte left unread: the first entry past kMaxEntries, or the first
    /// word the byte bound cut (or the bound itself), or the end of the text.
    size_t rest = 0;
    /// There are entries past kMaxEntries.
    bool moreEntries = false;
};

// Hands each entry of the list's first bytes (`truncated`: the file holds more than text) to
// take, up to kMaxEntries, and says where it stopped. Reading and writing back share it, so that
// a list written back keeps exactly what a read leaves.
Scan scanEntries(const std::string& text, bool truncated, const std::function<void(std::string)>& take) {
    size_t end = text.size();
    if (truncated) {
        // the bound may have cut the last word
        while (end > 0 && !isBlank(text[end - 1])) {
            --end;
        }
    }
    Scan scan;
    size_t entries = 0;
    size_t pos = 0;
    while (true) {
        while (pos < end && isBlank(text[pos])) {
            ++pos;
        }
        if (pos >= end) {
            break;
        }
        if (entries == kMaxEntries) {
            scan.moreEntries = true;
            break;
        }
        const size_t start = pos;
        while (pos < end && !isBlank(text[pos])) {
            ++pos;
        }
        ++entries;
        take(text.substr(start, pos - start));
    }
    scan.rest = pos;
    return scan;
}

// Reads up to size bytes at offset; the bytes read (fewer at the end of the file), -1 on an error.
ssize_t readAt(int fd, char* buffer, size_t size, off_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// The part of a list file that a read leaves unread, open to be copied: fd -1 when there is none.
class UnreadRest {
public:
    UnreadRest() = default;
    explicit UnreadRest(int fd) : m_fd(fd) {}
    UnreadRest(UnreadRest&& other) noexcept : m_fd(other.m_fd), m_offset(other.m_offset) { other.m_fd = -1; }
    UnreadRest(const UnreadRest&) = delete;
    UnreadRest& operator=(const UnreadRest&) = delete;
    ~UnreadRest() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int fd() const { return m_fd; }
    off_t offset() const { return m_offset; }
    void setOffset(off_t offset) { m_offset = offset; }

private:
    int m_fd = -1;
    off_t m_offset = 0;
};

// Why the unread rest of a list is not kept.
std::string cannotKeep(int error) {
    return std::string("the entries it holds past the ones read cannot be kept: ") + std::strerror(error);
}

// Opens the list file at path and finds what a read of it leaves unread. Nothing (and why stays
// "") for a file that is missing or not a regular file, which a read does not read either; why
// says what failed when the file is there but cannot be read.
UnreadRest openUnreadRest(const std::string& path, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            *why = cannotKeep(errno);
        }
        return UnreadRest();
    }
    UnreadRest file(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        *why = cannotKeep(errno);
        return UnreadRest();
    }
    if (!S_ISREG(info.st_mode)) {
        return UnreadRest();
    }
    // the bytes a read takes, and one more to see whether there are more
    std::string head(kMaxFileBytes + 1, '\0');
    const ssize_t got = readAt(fd, &head[0], head.size(), 0);
    if (got < 0) {
        *why = cannotKeep(errno);
        return UnreadRest();
    }
    const bool truncated = static_cast<size_t>(got) > kMaxFileBytes;
    head.resize(truncated ? kMaxFileBytes : static_cast<size_t>(got));
    file.setOffset(static_cast<off_t>(scanEntries(head, truncated, [](std::string) {}).rest));
    return file;
}

// Copies the unread rest, byte for byte, to fd; false on an error.
bool copyRest(const UnreadRest& rest, int fd) {
    if (rest.fd() < 0) {
        return true;
    }
    constexpr size_t kChunkBytes = 1 << 16;
    std::string chunk(kChunkBytes, '\0');
    off_t offset = rest.offset();
    while (true) {
        const ssize_t got = readAt(rest.fd(), &chunk[0], chunk.size(), offset);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(fd, chunk.data(), static_cast<size_t>(got))) {
            return false;
        }
        offset += got;
    }
}

}  // namespace

std::vector<std::string> read(const std::string& path, const Check& check, std::vector<std::string>* refused) {
    std::vector<std::string> names;
    const pel2d::BoundedFile file = pel2d::readBoundedFile(path, kMaxFileBytes);
    if (file.status == pel2d::BoundedFile::Status::Missing) {
        return names;
    }
    if (!file.ok()) {
        std::fprintf(stderr, "Pelorin: %s is not read: %s\n", path.c_str(), file.why.c_str());
        return names;
    }
    size_t skipped = 0;
    std::string firstSkipped;
    const char* firstReason = nullptr;
    const Scan scan = scanEntries(file.bytes, file.truncated, [&](std::string word) {
        const char* reason = check ? check(word) : nullptr;
        if (reason == nullptr) {
            names.push_back(std::move(word));
            return;
        }
        if (skipped++ == 0) {
            firstSkipped = word;
            firstReason = reason;
        }
        if (refused != nullptr) {
            refused->push_back(std::move(word));
        }
    });
    // one line for the whole file, however much of it is skipped
    std::string said;
    auto say = [&said](const std::string& part) { said += (said.empty() ? "" : "; ") + part; };
    if (skipped > 0) {
        const std::string quoted =
            "\"" + firstSkipped.substr(0, kQuotedBytes) + (firstSkipped.size() > kQuotedBytes ? "...\"" : "\"");
        say(skipped == 1
                ? "the entry " + quoted + " is skipped: " + firstReason
                : std::to_string(skipped) + " entries are skipped (the first, " + quoted + ": " + firstReason + ")");
    }
    if (scan.moreEntries) {
        say("only its first " + std::to_string(kMaxEntries) + " entries are read");
    } else if (file.truncated) {
        say("only its first " + std::to_string(kMaxFileBytes) + " bytes are read (" + file.why + ")");
    }
    if (!said.empty()) {
        std::fprintf(stderr, "Pelorin: %s: %s\n", path.c_str(), said.c_str());
    }
    return names;
}

bool write(const std::string& path, const std::vector<std::string>& names) {
    std::string data;
    for (const std::string& name : names) {
        data += name;
        data += '\n';
    }
    std::string why;
    const UnreadRest rest = openUnreadRest(path, &why);
    if (!why.empty()) {
        std::fprintf(stderr, "Pelorin: %s is not written: %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        std::fprintf(stderr, "Pelorin: %s cannot be written: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data.data(), data.size()) && copyRest(rest, fd) && fsync(fd) == 0;
    const int savedErrno = errno;
    fchmod(fd, 0644);
    ok = (close(fd) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    std::fprintf(stderr, "Pelorin: %s cannot be written: %s\n", path.c_str(), std::strerror(ok ? errno : savedErrno));
    unlink(temporary.c_str());
    return false;
}

std::string resourcePath(const std::string& name) {
    if (name.empty()) {
        return "";
    }
    pel2d::CCFileUtils* files = pel2d::CCFileUtils::sharedFileUtils();
    const std::string full = files->fullPathForFilename(name.c_str());
    if (full.empty() || full[0] != '/') {
        return "";
    }
    struct stat info;
    return stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? full : "";
}

std::string previewImage(const std::string& name) { return name + kPreviewSuffix; }

const char* checkBrushName(const std::string& name) {
    if (name.size() > kMaxBrushNameBytes) {
        return "a brush name is at most 59 bytes long";
    }
    if (hasControlCharacter(name)) {
        return "a brush name holds no control characters";
    }
    if (resourcePath(previewImage(name)).empty()) {
        return "no such brush (its preview image is missing)";
    }
    return nullptr;
}

const char* checkBackgroundName(const std::string& name) {
    if (name.size() > kMaxBackgroundNameBytes) {
        return "a background name is at most 507 bytes long";
    }
    if (hasControlCharacter(name)) {
        return "a background name holds no control characters";
    }
    if (resourcePath(name + kImageSuffix).empty()) {
        return "no such background image";
    }
    return nullptr;
}

}  // namespace NameList
