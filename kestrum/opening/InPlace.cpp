// The check of a drawing the store opens in place (CheckBeforeOpening, see InPlace.h), and the
// replacement of a file that fails it by its working copy, through the same steps as a save
// (SaveTarget.h, PrivateSaveFolder.h): the copy is made in a private folder beside the file,
// reached only through its descriptor; the file as it was gets a second name first (a hard link to
// the very file examined, or, where the file system has none, a copy of its bytes made in the
// private folder and moved to that name without replacing anything); the copy is synced, given
// exactly the file's owner, group and permissions, and renamed over the file while its name still
// names the file examined. Wherever the copy cannot take the file's place, for whatever reason of
// the place's (not of the copy's), before it is written or after, the file is left as it was and
// the drawing opened from a private working copy of the opener's (PrivateCopies.h). Whatever the
// store is to open is held open from here on (HeldDrawing.h).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "kestrum/kestrum.h"
#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"
#include "kestrum/opening/CheckedCopies.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/opening/Examination.h"
#include "kestrum/opening/Findings.h"
#include "kestrum/files/HeldDrawing.h"
#include "kestrum/opening/InPlace.h"
#include "kestrum/opening/FilesBeside.h"
#include "kestrum/opening/PrivateCopies.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/common/SizeLimit.h"
#include "media/FileIdentity.h"

using kestrum_saving::CopyFile;
using kestrum_saving::PrivateSaveFolder;
using kestrum_saving::SaveTarget;

namespace kestrum_opening {

using kestrum_common::FileSizeLimit;
using kestrum_common::Sayable;
using kestrum_common::SayablePath;
using kestrum_files::HeldDrawing;

namespace {

// The copy's name in the private folder, and the suffix of the name the bytes of the file as it
// was take beside it before they get their second name, where the file system has no hard links.
const char kCopyEntry[] = "copy.qvdb";
const char kOriginalSuffix[] = "-original";
// The second names tried: NAME.damaged, NAME.damaged-2, ...
const char kAsideSuffix[] = ".damaged";
const int kAsideNames = 100;
// The name the check's private folders are made beside in the folder of private working copies
// (PrivateCopies.h).
const char kPrivateCopyPlace[] = "opening";
// The permissions a new drawing's file is made with (less the umask), as SQLite makes a database.
const mode_t kNewDrawingMode = 0644;

bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the folder's entry (not followed) is the file examined.
bool NamesDrawing(int folderFd, const std::string& entry, const DrawingFile& drawing) {
    struct stat st {};
    return ::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           Same(st, drawing.Examined());
}

// The file as it was, under a second name in its folder.
class AsideName {
public:
    // Gives drawing (the target's file) a free second name, or finds the one an earlier check that
    // did not end gave it; false, with why.
    bool Give(const SaveTarget& target, const PrivateSaveFolder& folder, DrawingFile& drawing, std::string& why);
    // Removes the second name this check gave, while it names what it was given to (after a
    // failure: the file keeps its own name); a second name of the file itself is taken back as
    // DrawingFile::UnlinkAs does, so that the file is still known as examined.
    void Take(const SaveTarget& target, DrawingFile& drawing) const {
        struct stat st {};
        if (!m_given || ::fstatat(target.FolderFd(), m_entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !Same(st, m_named))
            return;
        if (m_linked && drawing.UnlinkAs(target.FolderFd(), m_entry)) return;
        ::unlinkat(target.FolderFd(), m_entry.c_str(), 0);
    }
    const std::string& Entry() const { return m_entry; }

private:
    // The file's bytes in the private folder, to be moved to a second name; false, with why.
    bool CopyBytes(const PrivateSaveFolder& folder, const DrawingFile& drawing, std::string& why);

    std::string m_entry;
    std::string m_bytesEntry;  // where in the private folder its bytes were copied ("" before)
    bool m_given = false;
    bool m_linked = false;   // the name is the file's own (a hard link), not a copy's
    struct stat m_named {};  // what this check gave the name to
};

bool AsideName::CopyBytes(const PrivateSaveFolder& folder, const DrawingFile& drawing, std::string& why) {
    const std::unique_ptr<CopyFile> bytes = CopyFile::MakeBeside(folder, kOriginalSuffix, &why);
    if (bytes == nullptr) return false;
    m_bytesEntry = bytes->Entry();
    const int out = bytes->Fd();
    const struct stat& st = drawing.Examined();
    bool ok = CopyFileBytes(drawing.Fd(), st.st_size, out, why);
    if (ok && ::geteuid() == 0) (void)::fchown(out, st.st_uid, st.st_gid);
    ok = ok && ::fchmod(out, st.st_mode & 0777) == 0 && ::fsync(out) == 0 && ::fstat(out, &m_named) == 0;
    if (!ok && why.empty()) why = std::strerror(errno);
    return ok;
}

bool AsideName::Give(const SaveTarget& target, const PrivateSaveFolder& folder, DrawingFile& drawing,
                     std::string& why) {
    const int parent = target.FolderFd();
    bool linking = true;
    for (int n = 1; n <= kAsideNames; ++n) {
        m_entry = target.Name() + kAsideSuffix + (n == 1 ? std::string() : "-" + std::to_string(n));
        struct stat st {};
        if (::fstatat(parent, m_entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // an earlier check's that did not end: a second name, or a copy where there is none
            // (a copy the check made has no name but that one: another file of the opener's that a
            // user who may write the folder linked there is not taken for it)
            if (S_ISREG(st.st_mode) &&
                (Same(st, drawing.Examined()) || (st.st_nlink == 1 && drawing.CopiedAs(parent, m_entry))))
                return true;
            continue;
        }
        if (linking) {
            // The very file examined, through its descriptor, whatever its name names meanwhile.
            if (drawing.LinkAs(parent, m_entry)) {
                m_named = drawing.Examined();
                return m_given = m_linked = true;
            }
            if (errno == EEXIST) continue;
            linking = false;  // no hard link here (or none allowed to this user): a copy of its bytes
            if (!CopyBytes(folder, drawing, why)) break;
        }
        if (::renameat2(folder.Fd(), m_bytesEntry.c_str(), parent, m_entry.c_str(), RENAME_NOREPLACE) == 0)
            return m_given = true;
        if (errno != EEXIST) {
            why = std::strerror(errno);
            break;
        }
    }
    // (its bytes, where they were copied and found no name)
    if (!m_bytesEntry.empty()) ::unlinkat(folder.Fd(), m_bytesEntry.c_str(), 0);
    why = "the file as it was cannot be kept beside its mended copy: " + (why.empty() ? "no free name" : why);
    return false;
}

// Writes the working copy into the empty file open as copyFd, the findings stored in it added to
// findings; false, with why.
using CopyWriter = std::function<bool(int copyFd, CheckFindings& findings, std::string& why)>;

// The working copy written from the examination e of drawing (at path) or of a copy of it with its
// journal or log played into it: the drawing must be unchanged once it is written (what was
// examined is what was copied).
CopyWriter FromExamination(const char* path, const DrawingFile& drawing, Examination& e) {
    return [path, &drawing, &e](int copyFd, CheckFindings& findings, std::string& why) {
        if (WriteWorkingCopy(path, e, copyFd, findings, why) != ZPD_COPY_OK) return false;
        e.source.reset();
        return drawing.Unchanged(why);
    };
}

// The working copy as written already (from the drawing unchanged) into the file open as written,
// whose findings are to be found instead of those it holds.
CopyWriter FromWritten(int written, const CheckFindings& found) {
    return [written, found](int copyFd, CheckFindings& findings, std::string& why) {
        struct stat st {};
        if (::fstat(written, &st) != 0 || !CopyFileBytes(written, st.st_size, copyFd, why)) {
            if (why.empty()) why = std::string("the working copy cannot be read: ") + std::strerror(errno);
            return false;
        }
        // (each statement is written whole as it ends: the copy is written in memory's journal)
        Connection copy = OpenCopyToWrite(copyFd, why);
        if (copy == nullptr) return false;
        int rc = LeaveFindingsOut(copy.get());
        if (rc == SQLITE_OK) rc = StoreFindings(copy.get(), found);
        if (rc != SQLITE_OK) {
            why = std::string("what the check found cannot be stored in the working copy: ") + sqlite3_errstr(rc);
            return false;
        }
        findings = found;
        return true;
    };
}

// Opens the damaged drawing (at path) from a private working copy (PrivateCopies.h), the file left
// as it was, since its copy cannot take its place (for reason): the copy an earlier open made of the
// unchanged drawing, where nothing was written into it since and no store holds it; otherwise one
// made in a private folder of the check's own there (PrivateSaveFolder.h, so that what a killed
// check leaves goes at the next one), written, synced and moved to a name of its own in the folder
// of such copies. The store opens and writes it, and holds it from here on.
int OpenPrivately(const char* path, const DrawingFile& drawing, const CopyWriter& write, const std::string& reason,
                  InPlaceCheck& result, std::string& why, const ReplaceHook& hook) {
    const auto step = [&hook](ReplaceStep s) {
        if (hook) hook(s);
    };
    const std::unique_ptr<PrivateCopiesFolder> copies = PrivateCopiesFolder::Open(why);
    if (copies == nullptr) {
        why = "the mended copy of the drawing cannot take its place (" + reason + "), and " + why;
        return -1;
    }
    // (what a killed check left there goes first)
    const std::unique_ptr<SaveTarget> place = SaveTarget::Open(copies->Path() + "/" + kPrivateCopyPlace, &why);
    if (place == nullptr) return -1;
    PrivateSaveFolder::RemoveLeftovers(*place);
    CheckFindings findings;
    std::string entry;
    media::FileIdentity placed;
    std::unique_ptr<CopyClaim> claim;
    int copyFd = copies->Reuse(drawing, findings, entry, placed, claim);
    const bool reused = copyFd >= 0;
    if (!reused) {
        std::unique_ptr<PrivateSaveFolder> folder = PrivateSaveFolder::Make(*place, &why);
        const std::unique_ptr<CopyFile> copy = folder != nullptr ? CopyFile::Make(*folder, kCopyEntry, &why) : nullptr;
        if (copy == nullptr) return -1;
        step(ReplaceStep::Made);
        copyFd = ::openat(folder->Fd(), kCopyEntry, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (copyFd < 0) {
            why = std::string("the working copy cannot be made: ") + std::strerror(errno);
            return -1;
        }
        const auto fail = [&] {
            ::close(copyFd);
            return -1;
        };
        // (held from before it has a name that an open could find it by)
        claim = CopyClaim::Take(folder->Fd(), kCopyEntry, copyFd);
        if (claim == nullptr) {
            why = std::string("the working copy cannot be held: ") + std::strerror(errno);
            return fail();
        }
        if (!write(copyFd, findings, why)) return fail();
        step(ReplaceStep::Written);
        if (!PrivateCopiesFolder::MarkAsMade(copyFd, drawing, why) || !copy->Sync(&why)) return fail();
        step(ReplaceStep::Synced);
        struct stat st {};
        if (::fstat(copyFd, &st) != 0) return fail();
        placed = media::FileIdentity::of(st);
        entry = copies->Place(copyFd, drawing, folder->Fd(), copy->Entry(), placed, why);
        if (entry.empty()) return fail();
        step(ReplaceStep::Replaced);
    }
    result.unstored.privateCopy = copies->Path() + "/" + entry;
    result.drawing = HeldDrawing::Take(copyFd, result.unstored.privateCopy, placed);
    result.privateCopyClaim = std::move(claim);
    SayLeftOut(path, findings);
    std::fprintf(stderr,
                 "kestrum: \"%s\" is damaged, and its mended copy cannot take its place (%s): the file is left as it "
                 "was, and the drawing is opened from %s working copy, \"%s\", which is what is written (removed "
                 "when the drawing is closed, unless what was painted into it is only there); save it where it is to "
                 "be kept\n",
                 SayablePath(path).c_str(), Sayable(reason).c_str(), reused ? "its earlier" : "a",
                 SayablePath(result.unstored.privateCopy).c_str());
    return 0;
}

// The place beside the damaged file where its mended copy is made and takes the file's place from:
// the file's folder, the private folder in it, the copy there (given the file's owner, group and
// permissions) and the file's second name. What goes first: the second name given back (while it
// names what it was given to), the copy's descriptor, the copy, the private folder.
class Beside {
public:
    // The place ready for a copy of drawing, the file given its second name; null, with why the copy
    // cannot take its place there (nothing is left of what was begun).
    static std::unique_ptr<Beside> Make(DrawingFile& drawing, std::string& reason, const ReplaceHook& hook);
    ~Beside() {
        Undo();
        if (m_copyFd >= 0) ::close(m_copyFd);
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    const SaveTarget& Target() const { return *m_target; }
    const PrivateSaveFolder& Folder() const { return *m_folder; }
    const CopyFile& Copy() const { return *m_copy; }
    int CopyFd() const { return m_copyFd; }
    // The copy's descriptor, taken (kept open when the rest goes).
    int TakeCopyFd() {
        const int fd = m_copyFd;
        m_copyFd = -1;
        return fd;
    }
    // Where the file as it was is kept.
    std::string KeptAside() const { return m_target->Folder() + "/" + m_aside.Entry(); }
    // Takes back the second name this check gave the file (after a failure: it keeps its own name).
    void Undo() {
        if (m_drawing != nullptr) m_aside.Take(*m_target, *m_drawing);
        m_drawing = nullptr;
    }
    // The copy took the file's place: its second name stays.
    void Placed() { m_drawing = nullptr; }

private:
    Beside() = default;

    std::unique_ptr<SaveTarget> m_target;
    std::unique_ptr<PrivateSaveFolder> m_folder;
    std::unique_ptr<CopyFile> m_copy;
    int m_copyFd = -1;
    AsideName m_aside;
    DrawingFile* m_drawing = nullptr;  // given a second name by this check, until placed
};

std::unique_ptr<Beside> Beside::Make(DrawingFile& drawing, std::string& reason, const ReplaceHook& hook) {
    std::unique_ptr<Beside> b(new Beside);
    if (drawing.ResolvedPath().empty()) {
        reason = "its folder cannot be found";
        return nullptr;
    }
    b->m_target = SaveTarget::Open(drawing.ResolvedPath(), &reason);
    if (b->m_target == nullptr) return nullptr;
    b->m_folder = PrivateSaveFolder::Make(*b->m_target, &reason);
    if (b->m_folder == nullptr) return nullptr;
    b->m_copy = CopyFile::Make(*b->m_folder, kCopyEntry, &reason);
    if (b->m_copy == nullptr) return nullptr;
    // (the private folder is the check's alone: its entry is the file CopyFile made; opened before
    // it has the file's permissions, which may forbid writing it)
    b->m_copyFd = ::openat(b->m_folder->Fd(), kCopyEntry, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (b->m_copyFd < 0) {
        reason = std::string("its mended copy cannot be made beside it: ") + std::strerror(errno);
        return nullptr;
    }
    // The copy takes the file's place only as the file's owner's, with the file's group and
    // permissions.
    if (!b->m_copy->GiveExactly(drawing.Examined())) {
        reason = "its mended copy cannot be given its owner, group and permissions";
        return nullptr;
    }
    if (hook) hook(ReplaceStep::Made);
    if (!b->m_aside.Give(*b->m_target, *b->m_folder, drawing, reason)) return nullptr;
    b->m_drawing = &drawing;
    if (hook) hook(ReplaceStep::KeptAside);
    return b;
}

// Whether the opener may write drawing (the very file examined, judged with the opener's own
// permissions): a drawing its owner made read-only, or that is another's the opener may only
// read, is not the opener's to replace by a copy that would then be written. False, with the
// reason, otherwise.
bool MayWrite(const DrawingFile& drawing, std::string& reason) {
    if (::faccessat(AT_FDCWD, drawing.DescriptorPath().c_str(), W_OK, AT_EACCESS) == 0) return true;
    reason = "the opener may not write it";
    return false;
}

// Replaces the damaged file drawing (at path) by its working copy, as a save replaces its target,
// where the opener may write the file and the copy can take its place with exactly the file's
// owner, group and permissions; otherwise opens it privately.
int Replace(const char* path, DrawingFile& drawing, Examination& e, InPlaceCheck& result, std::string& why,
            const ReplaceHook& hook) {
    auto step = [&hook](ReplaceStep s) {
        if (hook) hook(s);
    };
    std::string reason;
    std::unique_ptr<Beside> beside = MayWrite(drawing, reason) ? Beside::Make(drawing, reason, hook) : nullptr;
    if (beside == nullptr)
        return OpenPrivately(path, drawing, FromExamination(path, drawing, e), reason, result, why, hook);

    CheckFindings findings;
    findings.keptAside = beside->KeptAside();
    if (!FromExamination(path, drawing, e)(beside->CopyFd(), findings, why)) return -1;
    step(ReplaceStep::Written);
    if (!beside->Copy().Sync(&why)) return -1;
    // Where the copy, written, cannot take the file's place after all, it is opened privately as
    // written, the file keeping its own name alone.
    const auto privately = [&] {
        beside->Undo();
        const int written = beside->TakeCopyFd();
        beside.reset();
        findings.keptAside.clear();
        const int opened = OpenPrivately(path, drawing, FromWritten(written, findings), reason, result, why, hook);
        ::close(written);
        return opened;
    };
    // (given again: a write may have cleared set-id bits)
    if (!beside->Copy().GiveExactly(drawing.Examined())) {
        reason = "its mended copy cannot be given its owner, group and permissions";
        return privately();
    }
    step(ReplaceStep::Synced);
    if (!NamesDrawing(beside->Target().FolderFd(), beside->Target().Name(), drawing)) {
        reason = "another file has taken its name meanwhile";
        return privately();
    }
    struct stat st {};
    if (::fstat(beside->CopyFd(), &st) != 0) return -1;
    media::FileIdentity placed = media::FileIdentity::of(st);
    if (!media::changeOwnNames(beside->CopyFd(), &placed, [&] {
            return beside->Target().TakeFrom(beside->Folder().Fd(), beside->Copy().Entry(), &reason);
        })) {
        if (reason.empty()) reason = std::string("its mended copy changed: ") + std::strerror(errno);
        return privately();
    }
    beside->Placed();
    step(ReplaceStep::Replaced);
    const std::string resolved = drawing.ResolvedPath();
    const SaveTarget& target = beside->Target();
    target.Sync();
    result.drawing = HeldDrawing::Take(beside->TakeCopyFd(), resolved, placed);
    beside.reset();
    SayLeftOut(path, findings);
    std::fprintf(stderr, "kestrum: \"%s\" is opened from a mended copy; the file as it was is kept as \"%s\"\n",
                 SayablePath(path).c_str(), SayablePath(findings.keptAside).c_str());
    return 0;
}

// The refusal of a file beyond the process's file-size limit that would have to be changed to be
// opened (needing says how): -1, with the reason.
int RefuseBeyondSizeLimit(const std::string& beyond, const char* needing, std::string& why) {
    why = std::string("the drawing cannot be opened as it stands: ") + needing + ", and " + beyond;
    return -1;
}

// Removes what replacements of the file that were killed left beside it (PrivateSaveFolder.h).
void RemoveLeftovers(const DrawingFile& drawing) {
    std::string why;
    const std::unique_ptr<SaveTarget> target = SaveTarget::Open(drawing.ResolvedPath(), &why);
    if (target != nullptr) PrivateSaveFolder::RemoveLeftovers(*target);
}

// Holds drawing open for the store, as the check leaves it: 0, or -1 with why.
int Hold(const char* path, const DrawingFile& drawing, InPlaceCheck& result, std::string& why) {
    // (a file beyond the size limit is only read: not even opened to write)
    result.drawing = HeldDrawing::Reopen(drawing.Fd(), drawing.ResolvedPath().empty() ? path : drawing.ResolvedPath(),
                                         drawing.Identity(), why, result.beyondSizeLimit.empty());
    return result.drawing != nullptr ? 0 : -1;
}

// The file at path, opened, with what its own journal or log holds to play played into it in place
// where the opener may write it (FilesBeside.h), then locked to be read. What is to be played into
// a file larger than the process may write is refused, the limit named. Null, with refusal and why.
std::unique_ptr<DrawingFile> OpenWhole(const char* path, DrawingFile::Refusal& refusal, std::string& why) {
    std::unique_ptr<DrawingFile> drawing = DrawingFile::Open(path, refusal, why);
    if (drawing == nullptr) return nullptr;
    const FilesBeside beside = LookBeside(*drawing);
    const std::string beyond = FileSizeLimit::Now().Beyond(static_cast<long long>(drawing->Examined().st_size));
    if (beside.ToPlay() && !beyond.empty()) {
        refusal = DrawingFile::Refusal::Unreadable;
        why =
            "the drawing was left by a crash in the middle of a write, and the journal that makes it whole would "
            "have to be played into it, but " +
            beyond;
        return nullptr;
    }
    // (never while a file that is not its own stands beside it: SQLite would find that file too)
    std::string reason;
    if (beside.ToPlay() && beside.unplayed.empty() && MayWrite(*drawing, reason)) {
        if (PlayInPlace(*drawing, beside, why) != 0) {
            refusal = why == kDrawingInUse ? DrawingFile::Refusal::InUse : DrawingFile::Refusal::Unreadable;
            return nullptr;
        }
        drawing = DrawingFile::Open(path, refusal, why);
    }
    if (drawing != nullptr && !drawing->LockToRead(why)) {
        refusal = why == kDrawingInUse ? DrawingFile::Refusal::InUse : DrawingFile::Refusal::Unreadable;
        return nullptr;
    }
    return drawing;
}

// The file at path, opened whole; where nothing has the name, a new drawing's empty file made there
// first (never a file that came to the name meanwhile, which is opened and checked instead). Null,
// with why.
std::unique_ptr<DrawingFile> OpenOrMake(const char* path, std::string& why) {
    DrawingFile::Refusal refusal;
    std::unique_ptr<DrawingFile> drawing = OpenWhole(path, refusal, why);
    if (drawing != nullptr || refusal != DrawingFile::Refusal::Missing) return drawing;
    const int made = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, kNewDrawingMode);
    if (made >= 0) {
        ::close(made);
    } else if (errno == EEXIST) {
        struct stat st {};
        if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
            why = "the path is a link to a file that does not exist";
            return nullptr;
        }
    } else {
        why = std::string("the drawing cannot be made: ") + std::strerror(errno);
        return nullptr;
    }
    return OpenWhole(path, refusal, why);
}

// Why a drawing is not written in place while files stand beside it that are not played.
const char kNotItsOwn[] =
    "a file that is not the drawing's own stands beside it at the name of its journal or log, and is never played "
    "into it; the drawing is not written where it is while that file stands there";

}  // namespace

int CheckBeforeOpening(const char* path, InPlaceCheck& result, std::string& why, const ReplaceHook& hook) {
    result = InPlaceCheck();
    std::unique_ptr<DrawingFile> drawing = OpenOrMake(path, why);
    if (drawing == nullptr) return -1;
    const FilesBeside beside = LookBeside(*drawing);
    if (drawing->Examined().st_size == 0) {
        // A new document (what a crash left beside it at its journal's name went with the play)
        if (beside.unplayed.empty()) return Hold(path, *drawing, result, why);
        why = std::string("the drawing cannot be made: ") + kNotItsOwn + " (" + Sayable(beside.unplayed[0]) + ")";
        return -1;
    }
    // A file larger than the process may write is only read, from here on (SizeLimit.h).
    const std::string& beyond = result.beyondSizeLimit =
        FileSizeLimit::Now().Beyond(static_cast<long long>(drawing->Examined().st_size));

    result.unstored.journalsUnplayed = beside.unplayed;
    SayLeftOut(path, result.unstored);
    if (beyond.empty()) RemoveLeftovers(*drawing);
    // The drawing is not written in place while a file that is not its own stands beside it (a file
    // only read, beyond the size limit, is read as it stands), nor where what it holds to play is
    // still to be played, the opener not allowed to write it: it is then played into a copy, and
    // opened privately from a working copy of what is read.
    std::string reason;
    bool inPlace = true;
    if (!beside.unplayed.empty() && beyond.empty()) {
        inPlace = false;
        reason = kNotItsOwn;
    } else if (beside.ToPlay()) {
        // (played in place where the opener may write it)
        inPlace = false;
        MayWrite(*drawing, reason);
    }
    if (inPlace && IsCheckedCopy(drawing->Identity())) return Hold(path, *drawing, result, why);

    std::unique_ptr<DrawingFile> played;
    if (!inPlace && beside.ToPlay() && (played = PlayIntoCopy(*drawing, beside, why)) == nullptr) return -1;
    Examination e;
    if (Examine(played != nullptr ? *played : *drawing, e, why) != 0) return -1;
    if (!inPlace) return OpenPrivately(path, *drawing, FromExamination(path, *drawing, e), reason, result, why, hook);
    if (e.NeedsCopy()) {
        if (!beyond.empty())
            return RefuseBeyondSizeLimit(beyond,
                                         e.headerDamaged || e.pagesDamaged || e.listMisread
                                             ? "it is damaged, and only a mended copy of it could be opened"
                                             : "it holds objects no drawing holds, and only a copy without them "
                                               "could be opened",
                                         why);
        return Replace(path, *drawing, e, result, why, hook);
    }
    result.storeIndexesUnsound = !ExaminedIndexesSound(e);
    if (result.storeIndexesUnsound && !beyond.empty())
        return RefuseBeyondSizeLimit(beyond,
                                     "its indexes do not give the rows they name and would have to be made again", why);
    e.source.reset();
    if (!drawing->Unchanged(why)) return -1;
    return Hold(path, *drawing, result, why);
}

}  // namespace kestrum_opening
