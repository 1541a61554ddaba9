// The check's copies of a drawing in a folder of its own (see Scratch.h).
#include "kestrum/opening/Scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "kestrum/saving/DescriptorPathVfs.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/opening/JournalBounds.h"
#include "kestrum/opening/Journals.h"
#include "kestrum/opening/Sayable.h"

namespace kestrum_opening {

namespace {

// The name the check's folders are made beside, in the private temporary folder (as a save's
// beside its target): ".opening-check.<16 hex digits>.save".
const char kPlaceName[] = "opening-check";
// The copy's name in the folder; its journals are named after it, as SQLite names them.
const char kCopyEntry[] = "drawing";

// Copies the journal of the suffix beside drawing into the folder, beside the copy open as copyFd,
// when it is still one that may be played (the rule looked at again on the file opened); false,
// with why, when it cannot be copied, or when what was copied no longer stays within the copy
// once played (it changed since it was judged: JournalBounds.h).
bool CopyJournal(const DrawingFile& drawing, const std::string& suffix, kestrum_saving::PrivateSaveFolder& folder,
                 int copyFd, std::string& why) {
    const std::string name = drawing.NameInFolder() + suffix;
    const int in =
        ::openat(drawing.JournalFolderFd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {
    }, folderSt{};
    if (in < 0 || ::fstat(in, &st) != 0 || ::fstat(drawing.JournalFolderFd(), &folderSt) != 0 ||
        !MayBePlayed(st, drawing.Examined(), folderSt)) {
        if (in >= 0) ::close(in);
        return true;  // gone meanwhile, or no longer one that may be played: not played
    }
    const std::unique_ptr<kestrum_saving::CopyFile> out = kestrum_saving::CopyFile::MakeBeside(folder, suffix, &why);
    bool ok = out != nullptr && CopyFileBytes(in, st.st_size, out->Fd(), why);
    ::close(in);
    struct stat journal {
    }, copy{};
    if (ok &&
        (::fstat(out->Fd(), &journal) != 0 || ::fstat(copyFd, &copy) != 0 ||
         !PlayStaysWithin(out->Fd(), journal, IsLogName(name.c_str()), copy.st_size, DrawingPageSize(copyFd, copy)))) {
        why = "the drawing cannot be read: the journal " + SayablePath(name) + " beside it changed while it was read";
        ok = false;
    }
    return ok;
}

}  // namespace

std::unique_ptr<ScratchCopy> ScratchCopy::Make(const DrawingFile& drawing, const std::vector<std::string>& journals,
                                               std::string& why) {
    char temporary[PATH_MAX];
    if (KSPrivateTempDirectory(temporary, sizeof temporary) != ZPD_OK) {
        why = "the drawing cannot be read: the private temporary folder cannot be used";
        return nullptr;
    }
    std::unique_ptr<kestrum_saving::SaveTarget> place =
        kestrum_saving::SaveTarget::Open(std::string(temporary) + "/" + kPlaceName, &why);
    if (place == nullptr) return nullptr;
    kestrum_saving::PrivateSaveFolder::RemoveLeftovers(*place);
    std::unique_ptr<kestrum_saving::PrivateSaveFolder> folder = kestrum_saving::PrivateSaveFolder::Make(*place, &why);
    if (folder == nullptr) return nullptr;
    std::unique_ptr<ScratchCopy> copy(new ScratchCopy(std::move(place), std::move(folder)));
    const int fd = copy->m_folder->Fd();
    const std::unique_ptr<kestrum_saving::CopyFile> out =
        kestrum_saving::CopyFile::Make(*copy->m_folder, kCopyEntry, &why);
    bool ok = out != nullptr && drawing.CopyInto(out->Fd(), why);
    for (const std::string& suffix : journals) ok = ok && CopyJournal(drawing, suffix, *copy->m_folder, out->Fd(), why);
    ok = ok && PlayJournals(kestrum_saving::PathThroughDescriptor(fd, kCopyEntry), kestrum_saving::DescriptorPathVfs(),
                            why) == 0;
    if (ok) copy->m_fd = ::openat(fd, kCopyEntry, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (copy->m_fd < 0) {
        if (ok) why = std::string("the check's copy of the drawing cannot be read: ") + std::strerror(errno);
        return nullptr;
    }
    return copy;
}

ScratchCopy::~ScratchCopy() {
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace kestrum_opening
