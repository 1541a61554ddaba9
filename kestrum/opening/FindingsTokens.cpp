// The tokens of the findings stored in working copies made for this user (FindingsTokens.h).
#include "kestrum/opening/FindingsTokens.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "kestrum/saving/FolderEntries.h"
#include "kestrum/saving/PrivateStateFolder.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

namespace {

// The registry's folder in this user's private state.
const char kTokensFolder[] = "findings";
// A token: random bytes, written as two hex digits each.
const size_t kTokenBytes = 16;
const size_t kTokenDigits = 2 * kTokenBytes;
// A digest of the rows stored under a token: SHA-256, as hex digits.
const size_t kDigestDigits = 64;
const char kDigits[] = "0123456789abcdef";

bool IsHexText(std::string_view text, size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Whether text has a token's form: no other name is ever looked for in the registry's folder.
bool IsTokenText(std::string_view text) { return IsHexText(text, kTokenDigits); }

// A token as issued: to a user (a thread may act as another user than the process), for the rows
// of a digest.
struct IssuedToken {
    uid_t user;
    std::string token, digest;
    bool operator==(const IssuedToken& o) const { return user == o.user && token == o.token && digest == o.digest; }
};

// The tokens issued in this process, the oldest forgotten first.
struct Issued {
    std::mutex mutex;
    std::deque<IssuedToken> tokens;
};

Issued& IssuedHere() {
    static Issued* issued = new Issued;  // lives as long as the process
    return *issued;
}

bool RandomToken(std::string& token) {
    unsigned char bytes[kTokenBytes];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    token.clear();
    for (unsigned char b : bytes) {
        token += kDigits[b >> 4];
        token += kDigits[b & 0xF];
    }
    return true;
}

// Drops the oldest tokens of the registry open as folder (by the time each was registered, their
// names settling ties) once it holds more than kMostRegisteredTokens, keeping the newest
// kTokensKeptOnDropping.
void DropOldest(int folder) {
    size_t registered = 0;
    kestrum_saving::ForEachEntry(folder, [&registered](const char* entry) { registered += IsTokenText(entry); });
    if (registered <= kMostRegisteredTokens) return;
    std::vector<std::pair<std::pair<long long, long long>, std::string>> tokens;
    kestrum_saving::ForEachEntry(folder, [&tokens, folder](const char* entry) {
        struct stat st {};
        if (IsTokenText(entry) && ::fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW) == 0)
            tokens.push_back({{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, entry});
    });
    if (tokens.size() <= kTokensKeptOnDropping) return;
    std::sort(tokens.begin(), tokens.end());
    for (size_t i = 0; i < tokens.size() - kTokensKeptOnDropping; ++i) ::unlinkat(folder, tokens[i].second.c_str(), 0);
}

// Registers token in this user's private state: a file of its name, made exclusively (never
// through a link, never over an entry), holding the digest of its rows. A file found shorter (a
// write cut short) gives no digest, and its token is not believed: the registry never vouches for
// rows it was not given whole. Nothing is registered where the user has no such folder.
void Register(const std::string& token, std::string_view digest) {
    const int folder = kestrum_saving::OpenPrivateStateFolder(kTokensFolder);
    if (folder < 0) return;
    const int fd = ::openat(folder, token.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, digest.data(), digest.size());
        ::close(fd);
    }
    DropOldest(folder);
    ::close(folder);
}

// Whether token is registered in this user's private state for the rows of digest: a regular file
// of this user's, one digest long, holding it (read no further than that).
bool Registered(const std::string& token, std::string_view digest) {
    const int folder = kestrum_saving::OpenPrivateStateFolder(kTokensFolder);
    if (folder < 0) return false;
    const int fd = ::openat(folder, token.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ::close(folder);
    if (fd < 0) return false;
    struct stat st {};
    char held[kDigestDigits];
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      st.st_size == off_t(sizeof held) && media::readWhole(fd, 0, held, sizeof held).whole();
    ::close(fd);
    return read && std::string_view(held, sizeof held) == digest;
}

}  // namespace

std::string NewFindingsToken() {
    std::string token;
    return RandomToken(token) ? token : std::string();
}

void RegisterFindingsToken(std::string_view token, std::string_view rowsDigest) {
    if (!IsTokenText(token) || !IsHexText(rowsDigest, kDigestDigits)) return;
    IssuedToken issued{::geteuid(), std::string(token), std::string(rowsDigest)};
    {
        Issued& here = IssuedHere();
        std::lock_guard<std::mutex> lk(here.mutex);
        here.tokens.push_back(issued);
        if (here.tokens.size() > kMostRegisteredTokens) here.tokens.pop_front();
    }
    Register(issued.token, issued.digest);
}

bool IsRegisteredFindingsToken(std::string_view token, std::string_view rowsDigest) {
    if (!IsTokenText(token) || !IsHexText(rowsDigest, kDigestDigits)) return false;
    const IssuedToken mine{::geteuid(), std::string(token), std::string(rowsDigest)};
    {
        Issued& issued = IssuedHere();
        std::lock_guard<std::mutex> lk(issued.mutex);
        if (std::find(issued.tokens.begin(), issued.tokens.end(), mine) != issued.tokens.end()) return true;
    }
    return Registered(mine.token, mine.digest);
}

}  // namespace kestrum_opening
