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

// Writes all of data to fd; false on an error.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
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
    const std::string& text = file.bytes;
    size_t end = text.size();
    if (file.truncated) {
        // the bound may have cut the last word
        while (end > 0 && !isBlank(text[end - 1])) {
            --end;
        }
    }
    size_t entries = 0;
    size_t skipped = 0;
    std::string firstSkipped;
    const char* firstReason = nullptr;
    bool moreEntries = false;
    size_t pos = 0;
    while (true) {
        while (pos < end && isBlank(text[pos])) {
            ++pos;
        }
        if (pos >= end) {
            break;
        }
        if (entries == kMaxEntries) {
            moreEntries = true;
            break;
        }
        const size_t start = pos;
        while (pos < end && !isBlank(text[pos])) {
            ++pos;
        }
        std::string word = text.substr(start, pos - start);
        ++entries;
        const char* reason = check ? check(word) : nullptr;
        if (reason != nullptr) {
            if (skipped++ == 0) {
                firstSkipped = word;
                firstReason = reason;
            }
            if (refused != nullptr) {
                refused->push_back(std::move(word));
            }
            continue;
        }
        names.push_back(std::move(word));
    }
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
    if (moreEntries) {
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
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        std::fprintf(stderr, "Pelorin: %s cannot be written: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data) && fsync(fd) == 0;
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
