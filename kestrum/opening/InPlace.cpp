// The check of a drawing the store opens in place (CheckBeforeOpening, see InPlace.h), and the
// replacement of a file that fails it by its working copy, through the same steps as a save
// (SaveTarget.h, PrivateSaveFolder.h): the copy is made in a private folder beside the file,
// reached only through its descriptor; the file as it was gets a second name first (a hard link to
// the very file examined, or, where the file system has none, a copy of its bytes made in the
// private folder and moved to that name without replacing anything); the copy is synced, given
// exactly the file's owner, group and permissions, and renamed over the file while its name still
// names the file examined. Where the copy cannot be given them, the file is left as it was and the
// drawing opened from a copy in the opener's private temporary folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kestrum/kestrum.h"
#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"
#include "kestrum/opening/CheckedCopies.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/opening/Examination.h"
#include "kestrum/opening/InPlace.h"
#include "kestrum/opening/JournalLayers.h"
#include "kestrum/opening/Journals.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/SizeLimit.h"

using kestrum_saving::CopyFile;
using kestrum_saving::PrivateSaveFolder;
using kestrum_saving::SaveTarget;

namespace kestrum_opening {

namespace {

// The copy's name in the private folder, and the name the bytes of the file as it was take there
// before they get their second name, where the file system has no hard links.
const char kCopyEntry[] = "copy.qvdb";
const char kOriginalEntry[] = "original.qvdb";
// The second names tried: NAME.damaged, NAME.damaged-2, ...
const char kAsideSuffix[] = ".damaged";
const int kAsideNames = 100;
// Where a drawing left as it was is opened from, in the opener's private temporary folder: the
// folder of such copies, the name the check's private folders are made beside there, the names
// tried ("1.NAME", "2.NAME", ...) and how much of NAME they keep (a name of the system's length).
const char kPrivateCopiesFolder[] = "opened-copies";
const char kPrivateCopyPlace[] = "opening";
const int kPrivateCopyNames = 1000;
const size_t kLongestNamePart = NAME_MAX - 8;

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
    // failure: the file keeps its own name).
    void Take(const SaveTarget& target) const {
        struct stat st {};
        if (m_given && ::fstatat(target.FolderFd(), m_entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            Same(st, m_named))
            ::unlinkat(target.FolderFd(), m_entry.c_str(), 0);
    }
    const std::string& Entry() const { return m_entry; }

private:
    // The file's bytes in the private folder, to be moved to a second name; false, with why.
    bool CopyBytes(const PrivateSaveFolder& folder, const DrawingFile& drawing, std::string& why);

    std::string m_entry;
    bool m_given = false;
    struct stat m_named {};  // what this check gave the name to
};

bool AsideName::CopyBytes(const PrivateSaveFolder& folder, const DrawingFile& drawing, std::string& why) {
    const int out = ::openat(folder.Fd(), kOriginalEntry, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const struct stat& st = drawing.Examined();
    bool ok = out >= 0 && CopyFileBytes(drawing.Fd(), st.st_size, out, why);
    if (ok && ::geteuid() == 0) (void)::fchown(out, st.st_uid, st.st_gid);
    ok = ok && ::fchmod(out, st.st_mode & 0777) == 0 && ::fsync(out) == 0 && ::fstat(out, &m_named) == 0;
    if (!ok && why.empty()) why = std::strerror(errno);
    if (out >= 0) ::close(out);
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
            if (S_ISREG(st.st_mode) && (Same(st, drawing.Examined()) || drawing.CopiedAs(parent, m_entry))) return true;
            continue;
        }
        if (linking) {
            // The very file examined, through its descriptor, whatever its name names meanwhile.
            if (drawing.LinkAs(parent, m_entry)) {
                m_named = drawing.Examined();
                return m_given = true;
            }
            if (errno == EEXIST) continue;
            linking = false;  // no hard link here (or none allowed to this user): a copy of its bytes
            if (!CopyBytes(folder, drawing, why)) break;
        }
        if (::renameat2(folder.Fd(), kOriginalEntry, parent, m_entry.c_str(), RENAME_NOREPLACE) == 0)
            return m_given = true;
        if (errno != EEXIST) {
            why = std::strerror(errno);
            break;
        }
    }
    why = "the file as it was cannot be kept beside its mended copy: " + (why.empty() ? "no free name" : why);
    return false;
}

// Opens the damaged drawing (at path) from a working copy in the opener's private temporary folder,
// the file left as it was: made in a private folder of the check's own there (PrivateSaveFolder.h,
// so that what a killed check leaves goes at the next one), written, synced and moved to a name of
// its own in the folder of such copies, where the store opens and writes it.
int OpenPrivately(const char* path, const DrawingFile& drawing, Examination& e, CheckFindings& unstored,
                  std::string& why, const ReplaceHook& hook) {
    const auto step = [&hook](ReplaceStep s) {
        if (hook) hook(s);
    };
    char temporary[PATH_MAX];
    if (KSPrivateTempDirectory(temporary, sizeof temporary) != ZPD_OK) {
        why =
            "the mended copy of the drawing cannot take its place with its owner, group and permissions, and no "
            "private temporary folder can be had for it";
        return -1;
    }
    const std::string copies = std::string(temporary) + "/" + kPrivateCopiesFolder;
    if (::mkdir(copies.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "the folder " + SayablePath(copies) + " cannot be made: " + std::strerror(errno);
        return -1;
    }
    const std::unique_ptr<SaveTarget> place = SaveTarget::Open(copies + "/" + kPrivateCopyPlace, &why);
    if (place == nullptr) return -1;
    PrivateSaveFolder::RemoveLeftovers(*place);
    std::unique_ptr<PrivateSaveFolder> folder = PrivateSaveFolder::Make(*place, &why);
    const std::unique_ptr<CopyFile> copy = folder != nullptr ? CopyFile::Make(*folder, kCopyEntry, &why) : nullptr;
    if (copy == nullptr) return -1;
    step(ReplaceStep::Made);
    CheckFindings findings;
    const int copyFd = ::openat(folder->Fd(), kCopyEntry, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int written = copyFd >= 0 ? WriteWorkingCopy(path, e, copyFd, findings, why) : ZPD_COPY_WRITE_FAILED;
    if (copyFd >= 0) ::close(copyFd);
    if (written != ZPD_COPY_OK) return -1;
    e.source.reset();
    e.scratch.reset();
    step(ReplaceStep::Written);
    if (!drawing.Unchanged(why) || !copy->Sync(&why)) return -1;
    step(ReplaceStep::Synced);
    // A name of its own: "<n>.NAME", the first that is free (no one else may make names there).
    const std::string name =
        drawing.NameInFolder().empty() ? kCopyEntry : drawing.NameInFolder().substr(0, kLongestNamePart);
    std::string entry;
    for (int n = 1; entry.empty() && n <= kPrivateCopyNames; ++n) {
        const std::string candidate = std::to_string(n) + "." + name;
        if (::renameat2(folder->Fd(), copy->Entry().c_str(), place->FolderFd(), candidate.c_str(), RENAME_NOREPLACE) ==
            0) {
            entry = candidate;
        } else if (errno != EEXIST) {
            why = "the working copy cannot be named in " + SayablePath(copies) + ": " + std::strerror(errno);
            return -1;
        }
    }
    if (entry.empty()) {
        why = "the folder " + SayablePath(copies) + " holds no free name for another working copy";
        return -1;
    }
    step(ReplaceStep::Replaced);
    place->Sync();
    unstored.privateCopy = copies + "/" + entry;
    SayLeftOut(path, findings);
    std::fprintf(stderr,
                 "kestrum: \"%s\" is damaged, and its mended copy cannot take its place with its owner, group and "
                 "permissions: the file is left as it was, and the drawing is opened from a working copy, \"%s\", "
                 "which is what is written; save it where it is to be kept\n",
                 SayablePath(path).c_str(), SayablePath(unstored.privateCopy).c_str());
    return 0;
}

// Replaces the damaged file drawing (at path) by its working copy, as a save replaces its target,
// where the copy can be given exactly the file's owner, group and permissions; otherwise opens it
// privately.
int Replace(const char* path, DrawingFile& drawing, Examination& e, CheckFindings& unstored, std::string& why,
            const ReplaceHook& hook) {
    auto step = [&hook](ReplaceStep s) {
        if (hook) hook(s);
    };
    const std::unique_ptr<SaveTarget> target = SaveTarget::Open(drawing.ResolvedPath(), &why);
    if (target == nullptr) return -1;
    std::unique_ptr<PrivateSaveFolder> folder = PrivateSaveFolder::Make(*target, &why);
    if (folder == nullptr) return -1;
    std::unique_ptr<CopyFile> copy = CopyFile::Make(*folder, kCopyEntry, &why);
    if (copy == nullptr) return -1;
    // (the private folder is the check's alone: its entry is the file CopyFile made; opened before
    // it has the file's permissions, which may forbid writing it)
    const int copyFd = ::openat(folder->Fd(), kCopyEntry, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (copyFd < 0) {
        why = std::string("the mended copy cannot be made: ") + std::strerror(errno);
        return -1;
    }
    // The copy takes the file's place only as the file's owner's, with the file's group and
    // permissions; the file is left as it was otherwise.
    if (!copy->GiveExactly(drawing.Examined())) {
        ::close(copyFd);
        copy.reset();
        folder.reset();
        return OpenPrivately(path, drawing, e, unstored, why, hook);
    }
    step(ReplaceStep::Made);

    AsideName aside;
    if (!aside.Give(*target, *folder, drawing, why)) {
        ::close(copyFd);
        return -1;
    }
    step(ReplaceStep::KeptAside);
    CheckFindings findings;
    findings.keptAside = target->Folder() + "/" + aside.Entry();
    const auto fail = [&] {
        aside.Take(*target);
        return -1;
    };
    const int written = WriteWorkingCopy(path, e, copyFd, findings, why);
    ::close(copyFd);
    if (written != ZPD_COPY_OK) return fail();
    e.source.reset();
    e.scratch.reset();
    step(ReplaceStep::Written);
    if (!drawing.Unchanged(why) || !copy->Sync(&why)) return fail();
    // (given again: a write may have cleared set-id bits)
    if (!copy->GiveExactly(drawing.Examined())) {
        why = "the mended copy cannot be given the file's owner, group and permissions";
        return fail();
    }
    step(ReplaceStep::Synced);
    if (!NamesDrawing(target->FolderFd(), target->Name(), drawing)) {
        why = "the drawing was replaced by another file while it was checked";
        return fail();
    }
    if (!target->TakeFrom(folder->Fd(), copy->Entry(), &why)) return fail();
    step(ReplaceStep::Replaced);
    folder.reset();
    target->Sync();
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

}  // namespace

int CheckBeforeOpening(const char* path, InPlaceCheck& result, std::string& why, const ReplaceHook& hook) {
    result = InPlaceCheck();
    DrawingFile::Refusal refusal;
    std::unique_ptr<DrawingFile> drawing = DrawingFile::Open(path, refusal, why);
    if (drawing == nullptr) {
        if (refusal != DrawingFile::Refusal::Missing) return -1;
        why.clear();
        return 0;  // a new document
    }
    if (drawing->Examined().st_size == 0) return 0;  // a new document, too
    // A file larger than the process may write is only read, from here on (SizeLimit.h).
    const std::string& beyond = result.beyondSizeLimit =
        FileSizeLimit::Now().Beyond(static_cast<long long>(drawing->Examined().st_size));

    const JournalsBeside journals =
        FindJournals(drawing->JournalFolderFd(), drawing->NameInFolder(), drawing->Examined());
    result.unstored.journalsUnplayed = journals.unplayed;
    SayLeftOut(path, result.unstored);
    if (beyond.empty()) RemoveLeftovers(*drawing);
    if (!journals.played.empty()) {
        if (!beyond.empty())
            return RefuseBeyondSizeLimit(beyond, "the journal a write left beside it would have to be played into it",
                                         why);
        // A journal that may be played is played into the file, as the store would, before the
        // file is read: the file as it stands may be one a crash cut in the middle of a write.
        if (PlayJournals(path, GuardedJournalVfs(), why) != 0) return -1;
        drawing = DrawingFile::Open(path, refusal, why);
        if (drawing == nullptr) return -1;
    }
    if (IsCheckedCopy(drawing->Identity())) return 0;

    Examination e;
    if (Examine(*drawing, {}, e, why) != 0) return -1;
    if (e.NeedsCopy()) {
        if (!beyond.empty())
            return RefuseBeyondSizeLimit(beyond,
                                         e.headerDamaged || e.pagesDamaged || e.listMisread
                                             ? "it is damaged, and only a mended copy of it could be opened"
                                             : "it holds objects no drawing holds, and only a copy without them "
                                               "could be opened",
                                         why);
        return Replace(path, *drawing, e, result.unstored, why, hook);
    }
    result.storeIndexesUnsound = !ExaminedIndexesSound(e);
    if (result.storeIndexesUnsound && !beyond.empty())
        return RefuseBeyondSizeLimit(beyond,
                                     "its indexes do not give the rows they name and would have to be made again", why);
    e.source.reset();
    return drawing->Unchanged(why) ? 0 : -1;
}

}  // namespace kestrum_opening
