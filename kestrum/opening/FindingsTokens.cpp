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

namespace kestrum_opening {

namespace {

// The registry's folder in this user's private state.
const char kTokensFolder[] = "findings";
// A token: random bytes, written as two hex digits each.
const size_t kTokenBytes = 16;
const size_t kTokenDigits = 2 * kTokenBytes;
const char kDigits[] = "0123456789abcdef";

// Whether text has a token's form: no other name is ever looked for in the registry's folder.
bool IsTokenText(std::string_view text) {
    return text.size() == kTokenDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The tokens issued in this process, with the user each was issued to (a thread may act as another
// user than the process), the oldest forgotten first.
struct Issued {
    std::mutex mutex;
    std::deque<std::pair<uid_t, std::string>> tokens;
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

// Registers token in this user's private state: an empty file of its name, made exclusively
// (never through a link, never over an entry), which is the whole of the write: the registry is
// never found holding half a token. Nothing is registered where the user has no such folder.
void Register(const std::string& token) {
    const int folder = kestrum_saving::OpenPrivateStateFolder(kTokensFolder);
    if (folder < 0) return;
    const int fd = ::openat(folder, token.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    DropOldest(folder);
    ::close(folder);
}

bool Registered(const std::string& token) {
    const int folder = kestrum_saving::OpenPrivateStateFolder(kTokensFolder);
    if (folder < 0) return false;
    struct stat st {};
    const bool found = ::fstatat(folder, token.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                       st.st_uid == ::geteuid();
    ::close(folder);
    return found;
}

}  // namespace

std::string IssueFindingsToken() {
    std::string token;
    if (!RandomToken(token)) return std::string();
    {
        Issued& issued = IssuedHere();
        std::lock_guard<std::mutex> lk(issued.mutex);
        issued.tokens.emplace_back(::geteuid(), token);
        if (issued.tokens.size() > kMostRegisteredTokens) issued.tokens.pop_front();
    }
    Register(token);
    return token;
}

bool IsIssuedFindingsToken(std::string_view token) {
    if (!IsTokenText(token)) return false;
    const std::pair<uid_t, std::string> mine(::geteuid(), std::string(token));
    {
        Issued& issued = IssuedHere();
        std::lock_guard<std::mutex> lk(issued.mutex);
        if (std::find(issued.tokens.begin(), issued.tokens.end(), mine) != issued.tokens.end()) return true;
    }
    return Registered(mine.second);
}

}  // namespace kestrum_opening
