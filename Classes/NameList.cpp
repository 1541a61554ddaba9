// Reading, checking and writing name list files.
#include "NameList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "media/BoundedFile.h"
#include "platform/CCFileUtils.h"
#include "SaidLine.h"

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

// The part of a list file that a read leaves unread, open to be copied: no file when there is
// none.
struct UnreadRest {
    std::unique_ptr<media::BoundedReader> file;
    unsigned long long offset = 0;
};

// Why the unread rest of a list is not kept.
std::string cannotKeep(const std::string& why) {
    return "the entries it holds past the ones read cannot be kept: " + why;
}

// Opens the list file at path as a read opens it and finds what a read of it leaves unread.
// Nothing (and why stays "") for a file that is missing or not a regular file, which a read does
// not read either; why says what failed when the file is there but cannot be read.
UnreadRest openUnreadRest(const std::string& path, std::string* why) {
    media::BoundedFile examined;
    UnreadRest rest;
    rest.file = media::BoundedReader::open(path, kMaxFileBytes, &examined);
    if (rest.file == nullptr) {
        if (examined.status == media::BoundedFile::Status::Unreadable) {
            *why = cannotKeep(examined.why);
        }
        return UnreadRest();
    }
    // the bytes a read takes
    std::string head(static_cast<size_t>(std::min<unsigned long long>(examined.size, kMaxFileBytes)), '\0');
    if (rest.file->readAt(0, &head[0], head.size(), &examined) < 0) {
        *why = cannotKeep(examined.why);
        return UnreadRest();
    }
    rest.offset = scanEntries(head, examined.truncated, [](std::string) {}).rest;
    return rest;
}

// Copies the unread rest, byte for byte, to fd, as long as the list is the one that was read:
// false, with the reason in why, on an error or when the list changed meanwhile.
bool copyRest(const UnreadRest& rest, int fd, std::string* why) {
    if (rest.file == nullptr) {
        return true;
    }
    constexpr size_t kChunkBytes = 1 << 16;
    std::string chunk(kChunkBytes, '\0');
    media::BoundedFile state;
    for (unsigned long long offset = rest.offset; offset < rest.file->size();) {
        const long long got = rest.file->readAt(offset, &chunk[0], chunk.size(), &state);
        if (got <= 0) {
            *why = cannotKeep(state.why);
            return false;
        }
        if (!writeAll(fd, chunk.data(), static_cast<size_t>(got))) {
            *why = std::strerror(errno);
            return false;
        }
        offset += static_cast<unsigned long long>(got);
    }
    if (!rest.file->unchanged(&state)) {
        *why = cannotKeep(state.why);
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> read(const std::string& path, const Check& check, std::vector<std::string>* refused) {
    std::vector<std::string> names;
    const media::BoundedFile file = media::readBoundedFile(path, kMaxFileBytes);
    if (file.status == media::BoundedFile::Status::Missing) {
        return names;
    }
    if (!file.ok()) {
        said_line::sayLine("Pelorin: %s is not read: %s\n", path.c_str(), file.why.c_str());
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
        said_line::sayLine("Pelorin: %s: %s\n", path.c_str(), said.c_str());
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
        said_line::sayLine("Pelorin: %s is not written: %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        said_line::sayLine("Pelorin: %s cannot be written: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data.data(), data.size());
    if (!ok) why = std::strerror(errno);
    ok = ok && copyRest(rest, fd, &why);
    if (ok && fsync(fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    fchmod(fd, 0644);
    if (close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok) {
        return true;
    }
    said_line::sayLine("Pelorin: %s cannot be written: %s\n", path.c_str(), why.c_str());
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
