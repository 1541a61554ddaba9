// The working copy of a drawing for its host to open (MakeCheckedCopy, see WorkingCopy.h): the
// destination taken as only its own, the drawing read as it stands on disk or from a copy whose
// the copy written and remembered.
#include "kestrum/opening/WorkingCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "kestrum/saving/SaveTarget.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/CheckedCopies.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/opening/Examination.h"
#include "kestrum/opening/FilesBeside.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/common/SizeLimit.h"
#include "media/FileIdentity.h"

namespace kestrum_opening {

using kestrum_common::FileSizeLimit;
using kestrum_common::SayablePath;

namespace {

// The file a working copy is written to: made here, exclusively, or an empty file of the caller's
// own that stood there; reached through its descriptor from then on.
class Destination {
public:
    // The destination at path for a copy of source; null, with a ZPD_COPY_ code and why.
    static std::unique_ptr<Destination> Take(const char* path, const DrawingFile& source, int& code, std::string& why);
    ~Destination() { ::close(m_fd); }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    int Fd() const { return m_fd; }
    // The copy as written, examined once its change time is behind the clock, so that a change
    // made to it afterwards gives it another identity.
    media::FileIdentity Identity() const {
        struct stat st {};
        media::examineSettled(m_fd, &st);
        return media::FileIdentity::of(st);
    }
    // After a failure: a file made here is removed (while its name still names it), one that was
    // given is emptied again.
    void Discard() const;

private:
    Destination(std::unique_ptr<kestrum_saving::SaveTarget> place, int fd, bool made)
        : m_place(std::move(place)), m_fd(fd), m_made(made) {}

    std::unique_ptr<kestrum_saving::SaveTarget> m_place;  // its folder, open, and its name there
    int m_fd;
    bool m_made;
};

std::unique_ptr<Destination> Destination::Take(const char* path, const DrawingFile& source, int& code,
                                               std::string& why) {
    code = ZPD_COPY_CANNOT_CREATE;
    std::unique_ptr<kestrum_saving::SaveTarget> place = path != nullptr && kestrum_saving::SaveTarget::NamesAFile(path)
                                                            ? kestrum_saving::SaveTarget::Open(path, &why)
                                                            : nullptr;
    if (place == nullptr) {
        if (path == nullptr || !kestrum_saving::SaveTarget::NamesAFile(path)) {
            code = ZPD_COPY_BAD_PATH;
            why = "the destination names no file";
        }
        return nullptr;
    }
    const int folder = place->FolderFd();
    const char* name = place->Name().c_str();
    int fd = ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::unique_ptr<Destination>(new Destination(std::move(place), fd, true));
    if (errno != EEXIST) {
        why = "the working copy cannot be made at " + SayablePath(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    // Something stands there: only an empty file of the caller's own, with no other name, is taken.
    struct stat standing {
    }, opened{};
    if (::fstatat(folder, name, &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        media::FileIdentity::of(standing).sameFile(source.Identity())) {
        code = ZPD_COPY_BAD_PATH;
        why = "the destination " + SayablePath(path) + " is the drawing itself";
        return nullptr;
    }
    fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool empty = fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0 &&
                       opened.st_nlink == 1 && opened.st_uid == ::geteuid();
    if (!empty) {
        if (fd >= 0) ::close(fd);
        why = "the destination " + SayablePath(path) + " holds something already (only an absent name or an " +
              "empty file of one's own is taken)";
        return nullptr;
    }
    return std::unique_ptr<Destination>(new Destination(std::move(place), fd, false));
}

void Destination::Discard() const {
    struct stat named {
    }, held{};
    if (m_made && ::fstat(m_fd, &held) == 0 &&
        ::fstatat(m_place->FolderFd(), m_place->Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        media::FileIdentity::of(named).sameFile(media::FileIdentity::of(held))) {
        ::unlinkat(m_place->FolderFd(), m_place->Name().c_str(), 0);
        return;
    }
    (void)::ftruncate(m_fd, 0);
}

// A working copy made here, unchanged since, copied as it is; its findings are proved anew in the
// new copy (Findings.h).
int CopyCheckedCopy(const DrawingFile& source, const Destination& destination, CheckFindings& findings,
                    std::string& why) {
    Connection from = OpenAsItStands(source.Fd(), why);
    Connection to = from != nullptr ? OpenCopyToWrite(destination.Fd(), why) : nullptr;
    if (to == nullptr) return ZPD_COPY_READ_FAILED;
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    const int rc = backup != nullptr ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(to.get());
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        why = std::string("the working copy cannot be written: ") + sqlite3_errstr(rc);
        return ZPD_COPY_WRITE_FAILED;
    }
    ReadStoredFindings(from.get(), findings);
    int stored;
    if ((stored = LeaveFindingsOut(to.get())) != SQLITE_OK ||
        (stored = StoreFindings(to.get(), findings)) != SQLITE_OK) {
        why = std::string("what the check found cannot be stored in the working copy: ") + sqlite3_errstr(stored);
        return ZPD_COPY_WRITE_FAILED;
    }
    return ZPD_COPY_OK;
}

int WriteCheckedCopy(const char* source, const DrawingFile& drawing, const Destination& destination,
                     CheckFindings& findings, std::string& why, const CopyHook& hook) {
    const auto examined = [&hook] {
        if (hook) hook(CopyStep::Examined);
    };
    const FilesBeside beside = LookBeside(drawing);
    findings.journalsUnplayed = beside.unplayed;
    if (findings.journalsUnplayed.empty() && !beside.ToPlay() && IsCheckedCopy(drawing.Identity())) {
        examined();
        return CopyCheckedCopy(drawing, destination, findings, why);
    }
    // (what a crash left to play is played into a copy of the drawing's own: the source is only read)
    std::unique_ptr<DrawingFile> played;
    if (beside.ToPlay() && (played = PlayIntoCopy(drawing, beside, why)) == nullptr) return ZPD_COPY_READ_FAILED;
    Examination e;
    if (Examine(played != nullptr ? *played : drawing, e, why) != 0) return ZPD_COPY_READ_FAILED;
    examined();
    const int status = WriteWorkingCopy(source, e, destination.Fd(), findings, why);
    SayLeftOut(source, findings);
    return status;
}

}  // namespace

int MakeCheckedCopy(const char* source, const char* destination, CheckFindings& findings, std::string& why,
                    const CopyHook& hook) {
    findings = CheckFindings();
    why.clear();
    if (source == nullptr || destination == nullptr) {
        why = "no file was named";
        return ZPD_COPY_BAD_PATH;
    }
    DrawingFile::Refusal refusal;
    const std::unique_ptr<DrawingFile> drawing = DrawingFile::OpenToRead(source, refusal, why);
    if (drawing == nullptr) return ZPD_COPY_READ_FAILED;
    // No copy of a file larger than the process may write could be written whole (SizeLimit.h):
    // none is begun.
    const std::string beyond = FileSizeLimit::Now().Beyond(static_cast<long long>(drawing->Examined().st_size));
    if (!beyond.empty()) {
        why = beyond;
        return ZPD_COPY_WRITE_FAILED;
    }
    int status;
    const std::unique_ptr<Destination> copy = Destination::Take(destination, *drawing, status, why);
    if (copy == nullptr) return status;
    status = WriteCheckedCopy(source, *drawing, *copy, findings, why, hook);
    if (status == ZPD_COPY_OK && !drawing->Unchanged(why)) status = ZPD_COPY_READ_FAILED;
    if (status != ZPD_COPY_OK) {
        copy->Discard();
        return status;
    }
    RememberCheckedCopy(copy->Identity());
    return ZPD_COPY_OK;
}

}  // namespace kestrum_opening
