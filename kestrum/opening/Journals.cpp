// Which journals beside a drawing may be played into it: the one rule, and what it says of the
// files standing at a drawing's journals' names (see Journals.h).
#include "kestrum/opening/Journals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "kestrum/opening/JournalBounds.h"
#include "kestrum/saving/FolderEntries.h"

namespace kestrum_opening {

const char* const kJournalSuffixes[2] = {"-journal", "-wal"};

namespace {

bool EndsWith(const char* path, const char* suffix) {
    const size_t length = path != nullptr ? std::strlen(path) : 0, n = std::strlen(suffix);
    return length > n && std::strcmp(path + length - n, suffix) == 0;
}

// The length of the journal suffix path ends in, or 0 for none.
size_t JournalSuffixOf(const char* path) {
    for (const char* suffix : kJournalSuffixes)
        if (EndsWith(path, suffix)) return std::strlen(suffix);
    return 0;
}

// The folder part of path ("." for none) and the entry in it.
void SplitPath(const std::string& path, std::string& folder, std::string& entry) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    entry = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The page sizes of the drawings this process has read them of, by device and inode: the rule
// never opens a drawing to read it (closing a descriptor of a file drops every lock SQLite's own
// file layer holds on it in the process, as when a journal is played into it). A drawing's page
// size is read when it is checked (FindJournals) and when the store opens it; what no drawing's
// page size is known for is judged by the bound in bytes alone.
class PageSizes {
public:
    void Note(const struct stat& drawing, unsigned pageSize) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sizes.size() >= kMostNoted) m_sizes.clear();  // (a few at a time are ever open)
        m_sizes[{drawing.st_dev, drawing.st_ino}] = pageSize;
    }
    unsigned Of(const struct stat& drawing) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_sizes.find({drawing.st_dev, drawing.st_ino});
        return it != m_sizes.end() ? it->second : 0;
    }

private:
    static const size_t kMostNoted = 256;
    mutable std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, unsigned> m_sizes;
};

PageSizes& Noted() {
    static PageSizes* sizes = new PageSizes;  // lives as long as the process
    return *sizes;
}

// Whether the journal at the folder's entry (of status journal, as looked at) stays within the
// drawing of status drawing once played (JournalBounds.h), read through a descriptor of its own
// that is found to be the file looked at.
bool StaysWithin(int folderFd, const std::string& entry, const struct stat& journal, const struct stat& drawing) {
    const int journalFd = ::openat(folderFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat j {};
    const bool within = journalFd >= 0 && ::fstat(journalFd, &j) == 0 && Same(j, journal) && S_ISREG(j.st_mode) &&
                        PlayStaysWithin(journalFd, j, IsLogName(entry.c_str()), drawing.st_size, Noted().Of(drawing));
    if (journalFd >= 0) ::close(journalFd);
    return within;
}

}  // namespace

bool MayBePlayed(const struct stat& journal, const struct stat& drawing, const struct stat& folder) {
    if (!S_ISREG(journal.st_mode) || journal.st_nlink != 1 || journal.st_uid != drawing.st_uid) return false;
    // Only the drawing's owner (or root) can have put it there: anywhere else another user may
    // have renamed in, or linked, a journal of the owner's that is another drawing's.
    if (!kestrum_saving::OnlyOwnerChangesEntries(folder, drawing.st_uid)) return false;
    // Whoever may write the journal may write the drawing too: the group's bits only for the
    // drawing's own group.
    if ((journal.st_mode & S_IWOTH) != 0 && (drawing.st_mode & S_IWOTH) == 0) return false;
    if ((journal.st_mode & S_IWGRP) != 0 && ((drawing.st_mode & S_IWGRP) == 0 || journal.st_gid != drawing.st_gid))
        return false;
    return true;
}

void NoteDrawingPageSize(int fd, const struct stat& drawing) { Noted().Note(drawing, DrawingPageSize(fd, drawing)); }

JournalsBeside FindJournals(int folderFd, const std::string& name, int drawingFd, const struct stat& drawing) {
    JournalsBeside found;
    NoteDrawingPageSize(drawingFd, drawing);
    struct stat folder {};
    if (folderFd < 0) return found;
    const bool folderSeen = ::fstat(folderFd, &folder) == 0;
    for (const char* suffix : kJournalSuffixes) {
        const std::string entry = name + suffix;
        struct stat st {};
        if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_size == 0) continue;  // (it holds nothing to play)
        if (!folderSeen || !MayBePlayed(st, drawing, folder) || !StaysWithin(folderFd, entry, st, drawing)) {
            found.unplayed.push_back(entry);
        } else if (st.st_size > 0) {
            found.played.push_back(suffix);
        }
    }
    return found;
}

JournalStanding JournalAt(const char* path) {
    const size_t suffix = JournalSuffixOf(path);
    if (suffix == 0) return JournalStanding::Nothing;
    std::string folderPath, entry;
    SplitPath(path, folderPath, entry);
    const std::string drawingEntry = entry.substr(0, entry.size() - suffix);
    // The folder is looked up once; the journal, the drawing and the folder itself are looked at
    // through it (no permission to list it is needed).
    const int folderFd = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat journal {
    }, drawing{}, folder{};
    JournalStanding standing = JournalStanding::Foreign;
    if (folderFd < 0) return ::lstat(path, &journal) == 0 ? standing : JournalStanding::Nothing;
    if (::fstatat(folderFd, entry.c_str(), &journal, AT_SYMLINK_NOFOLLOW) != 0) {
        standing = JournalStanding::Nothing;
    } else if (::fstat(folderFd, &folder) == 0 &&
               ::fstatat(folderFd, drawingEntry.c_str(), &drawing, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(drawing.st_mode) && MayBePlayed(journal, drawing, folder) &&
               StaysWithin(folderFd, entry, journal, drawing)) {
        standing = JournalStanding::MayBePlayed;
    }
    ::close(folderFd);
    return standing;
}

bool OthersMayPutEntriesBeside(const char* path, const struct stat& drawing) {
    std::string folderPath, entry;
    SplitPath(path != nullptr ? path : "", folderPath, entry);
    const int folderFd = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat folder {};
    const bool seen = folderFd >= 0 && ::fstat(folderFd, &folder) == 0;
    if (folderFd >= 0) ::close(folderFd);
    return !seen || !kestrum_saving::OnlyOwnerChangesEntries(folder, drawing.st_uid);
}

bool IsJournalName(const char* path) { return EndsWith(path, kJournalSuffixes[0]); }
bool IsLogName(const char* path) { return EndsWith(path, kJournalSuffixes[1]); }

}  // namespace kestrum_opening
