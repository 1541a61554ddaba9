// What stands beside a drawing at the names of its journal and its log, and how what is the
// drawing's own is played (see FilesBeside.h).
#include "kestrum/opening/FilesBeside.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "kestrum/files/DescriptorPathVfs.h"
#include "kestrum/files/Header.h"
#include "kestrum/files/HeldDrawing.h"
#include "kestrum/files/SideFiles.h"
#include "kestrum/files/StoreVfs.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/opening/PrivateCopies.h"
#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

using kestrum_files::HeldDrawing;
using kestrum_files::kDatabaseHeaderBytes;
using kestrum_files::SaysLog;
using kestrum_files::StoreVfs;

namespace {

using kestrum_files::SideFile;

// The log's shared memory, and the bytes of it that SQLite's own layer locks for the log's writer,
// its checkpoint and its recovery (past the 120 bytes of the memory's header).
const off_t kLogWriterLocks = 120;
const off_t kLogWriterLockBytes = 3;
// How long a play waits for another program's lock to go: a frame's worth.
const int kFrameWaitMs = 16;
// Where in the folder of private working copies the copies a journal or log is played into are
// made (a private folder of a save's kind, so that what a killed open leaves goes at the next), and
// the copy's name there.
const char kPlayingPlace[] = "playing";
const char kPlayedEntry[] = "played.qvdb";
// What the play of a log runs: SQLite checkpoints the log into the drawing, removes it and writes
// the drawing's header as one written with a rollback journal.
const char kLogBackToJournal[] = "PRAGMA journal_mode = DELETE";
const char kJournalMode[] = "delete";

// Whether the entry of the folder (not followed) may hold something to play: anything but an empty
// regular file (or nothing).
bool MayHoldSomething(int folderFd, const std::string& entry) {
    struct stat st {};
    if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return !S_ISREG(st.st_mode) || st.st_size > 0;
}

// Whether the drawing's header says it is written with a log.
bool WrittenWithLog(const DrawingFile& drawing) {
    unsigned char header[kDatabaseHeaderBytes];
    return media::readWhole(drawing.Fd(), 0, header, sizeof header).whole() && SaysLog(header);
}

// The first read of a connection to a drawing: SQLite plays a hot journal it finds first (the pager's
// own work: no statement writes). It reads a number of the header, not the list of tables: SQLite,
// which reads the whole list at the first statement that needs it, is not given the list before the
// check has counted it page by page (ListOfTables.h), as the journal has left it.
const char kFirstRead[] = "PRAGMA schema_version";

// Runs sql, the play, on c: 0, or -1 with why (kDrawingInUse where another program's lock is met).
int Play(sqlite3* c, const char* sql, bool log, std::string& why) {
    sqlite3_busy_timeout(c, kFrameWaitMs);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(c, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    // (the journal mode a log's play leaves: still a log's, where SQLite could not take it alone)
    const bool backToJournal =
        !log || (rc == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr &&
                 std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), kJournalMode) == 0);
    // (what the system said, where SQLite could not open a file)
    const int error = (rc & 0xFF) == SQLITE_CANTOPEN ? sqlite3_system_errno(c) : 0;
    const std::string message =
        std::string(sqlite3_errmsg(c)) + (error != 0 ? std::string(" (") + std::strerror(error) + ")" : "");
    sqlite3_finalize(statement);
    const bool ran = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (ran && backToJournal) return 0;
    if (ran || (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
        why = kDrawingInUse;
        return -1;
    }
    why = std::string("the drawing was left by a crash in the middle of a write, and the ") +
          (log ? "log" : "journal") + " that makes it whole cannot be played into it: " + message;
    return -1;
}

// A name beside the drawing taken by a file of the drawing's own while it lives: the drawing's own
// file that stands there, or an empty one made there. SQLite's own layer opens whatever stands at the
// names of a drawing's journal and of its log's shared memory when it plays a log; so taken first,
// they name no file put there meanwhile where only its owner may rename what stands in the folder.
class TakenName {
public:
    TakenName(const DrawingFile& drawing, const char* suffix) {
        const std::string name = drawing.NameInFolder() + suffix;
        if (kestrum_files::JudgeSideFile(drawing.FolderFd(), name, drawing.Fd(), &m_fd) == SideFile::None)
            m_fd = kestrum_files::MakeSideFile(drawing.FolderFd(), name, drawing.Examined());
    }
    ~TakenName() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TakenName(const TakenName&) = delete;
    TakenName& operator=(const TakenName&) = delete;
    bool Taken() const { return m_fd >= 0; }

private:
    int m_fd;
};

}  // namespace

FilesBeside LookBeside(const DrawingFile& drawing) {
    FilesBeside beside;
    const int folder = drawing.FolderFd();
    if (folder < 0) return beside;
    const std::string journal = drawing.NameInFolder() + kestrum_files::kJournalSuffix;
    const std::string log = drawing.NameInFolder() + kestrum_files::kLogSuffix;
    const std::string memory = drawing.NameInFolder() + kestrum_files::kSharedMemorySuffix;
    switch (kestrum_files::JudgeSideFile(folder, journal, drawing.Fd())) {
    case SideFile::Hot:
        beside.journalToPlay = true;
        break;
    case SideFile::Strangers:
        // (whatever it holds: the store could not make its journal there)
        beside.unplayed.push_back(journal);
        break;
    default:
        break;
    }
    const SideFile logFile = kestrum_files::JudgeSideFile(folder, log, drawing.Fd());
    if (logFile == SideFile::Hot && WrittenWithLog(drawing) &&
        kestrum_files::JudgeSideFile(folder, memory, drawing.Fd()) != SideFile::Strangers)
        beside.logToPlay = true;
    else if (logFile != SideFile::None && logFile != SideFile::Idle && MayHoldSomething(folder, log))
        beside.unplayed.push_back(log);
    return beside;
}

bool LogBeingWritten(int folderFd, const std::string& name) {
    if (folderFd < 0) return false;
    const std::string entry = name + kestrum_files::kSharedMemorySuffix;
    const int fd = ::openat(folderFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLogWriterLocks;
    lock.l_len = kLogWriterLockBytes;
    // (a lock that keeps this one out is a write lock: the writer's, the checkpoint's, the recovery's)
    const bool held =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

int PlayInPlace(const DrawingFile& drawing, const FilesBeside& beside, std::string& why) {
    if (beside.journalToPlay) {
        // Through the store's own file layer, locked for this connection alone from its first read,
        // as the store locks it: only the drawing's own journal is played.
        const std::unique_ptr<HeldDrawing> held =
            HeldDrawing::Reopen(drawing.Fd(), drawing.ResolvedPath(), drawing.Identity(), why);
        if (held == nullptr) return -1;
        Connection c = OpenHardened(held->StoreName(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, StoreVfs(),
                                    ConnectionRole::ReadFile, "the drawing cannot be read", why,
                                    "PRAGMA locking_mode = EXCLUSIVE");
        if (c == nullptr || Play(c.get(), kFirstRead, false, why) != 0) return -1;
    }
    if (beside.logToPlay) {
        // SQLite's own layer, which keeps a log's shared memory, through the drawing's folder; the
        // journal it writes the drawing's header with, and the memory, at names taken first.
        const TakenName journal(drawing, kestrum_files::kJournalSuffix);
        const TakenName memory(drawing, kestrum_files::kSharedMemorySuffix);
        if (!journal.Taken() || !memory.Taken()) {
            why = std::string(
                      "the log beside the drawing cannot be played into it: a file that is not the drawing's "
                      "own stands at the name of its journal or of the log's memory (") +
                  std::strerror(errno) + ")";
            return -1;
        }
        Connection c = OpenHardened(kestrum_files::PathThroughDescriptor(drawing.FolderFd(), drawing.NameInFolder()),
                                    SQLITE_OPEN_READWRITE, kestrum_files::DescriptorPathVfs(),
                                    ConnectionRole::WriteCopy, "the drawing cannot be read", why);
        if (c == nullptr || Play(c.get(), kLogBackToJournal, true, why) != 0) return -1;
    }
    return 0;
}

std::unique_ptr<DrawingFile> PlayIntoCopy(const DrawingFile& drawing, const FilesBeside& beside, std::string& why) {
    const std::unique_ptr<PrivateCopiesFolder> copies = PrivateCopiesFolder::Open(why);
    if (copies == nullptr) return nullptr;
    const std::unique_ptr<kestrum_saving::SaveTarget> place =
        kestrum_saving::SaveTarget::Open(copies->Path() + "/" + kPlayingPlace, &why);
    if (place == nullptr) return nullptr;
    kestrum_saving::PrivateSaveFolder::RemoveLeftovers(*place);
    std::unique_ptr<kestrum_saving::PrivateSaveFolder> folder = kestrum_saving::PrivateSaveFolder::Make(*place, &why);
    if (folder == nullptr) return nullptr;
    const std::unique_ptr<kestrum_saving::CopyFile> copy = kestrum_saving::CopyFile::Make(*folder, kPlayedEntry, &why);
    if (copy == nullptr || !drawing.CopyInto(copy->Fd(), why)) return nullptr;
    // The drawing's own journal or log, copied beside the copy under SQLite's name for it, and
    // judged there again, as copied beside what was copied of the drawing: what is played is what
    // was judged, whatever was written into the file beside the drawing meanwhile.
    for (const bool log : {false, true}) {
        if (!(log ? beside.logToPlay : beside.journalToPlay)) continue;
        const char* suffix = log ? kestrum_files::kLogSuffix : kestrum_files::kJournalSuffix;
        int from = -1;
        kestrum_files::JudgeSideFile(drawing.FolderFd(), drawing.NameInFolder() + suffix, drawing.Fd(), &from);
        const std::unique_ptr<kestrum_saving::CopyFile> side =
            from >= 0 ? kestrum_saving::CopyFile::MakeBeside(*folder, suffix, &why) : nullptr;
        struct stat st {};
        const bool copied =
            side != nullptr && ::fstat(from, &st) == 0 && CopyFileBytes(from, st.st_size, side->Fd(), why) &&
            kestrum_files::JudgeSideFile(folder->Fd(), std::string(kPlayedEntry) + suffix, copy->Fd()) == SideFile::Hot;
        if (from < 0 && why.empty())
            why = std::string("the file beside the drawing cannot be read: ") + std::strerror(errno);
        if (from >= 0) ::close(from);
        if (!copied) {
            if (why.empty()) why = std::string("the file beside the drawing changed while it was read: ") + suffix;
            return nullptr;
        }
    }
    {
        Connection c = OpenHardened(kestrum_files::PathThroughDescriptor(folder->Fd(), kPlayedEntry),
                                    SQLITE_OPEN_READWRITE, kestrum_files::DescriptorPathVfs(),
                                    ConnectionRole::WriteCopy, "the drawing's copy cannot be read", why);
        if (c == nullptr ||
            Play(c.get(), beside.logToPlay ? kLogBackToJournal : kFirstRead, beside.logToPlay, why) != 0)
            return nullptr;
    }
    // The copy, played, outlives its folder and names: open, under no name.
    return DrawingFile::OfUnnamed(copy->Fd(), drawing.ResolvedPath(), why);
}

}  // namespace kestrum_opening
