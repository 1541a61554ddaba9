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
#include "kestrum/opening/Journals.h"

namespace kestrum_opening {

namespace {

// The name the check's folders are made beside, in the private temporary folder (as a save's
// beside its target): ".opening-check.<16 hex digits>.save".
const char kPlaceName[] = "opening-check";
// The copy's name in the folder; its journals are named after it, as SQLite names them.
const char kCopyEntry[] = "drawing";

// A new file of the folder, the caller's alone; -1 with why.
int MakeEntry(int folderFd, const std::string& entry, std::string& why) {
    const int fd = ::openat(folderFd, entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) why = "the check's copy of the drawing cannot be made: " + std::string(std::strerror(errno));
    return fd;
}

// Copies the journal of the suffix beside drawing into the folder, when it is still one that may
// be played (the rule looked at again on the file opened); false, with why, when it cannot be
// copied.
bool CopyJournal(const DrawingFile& drawing, const std::string& suffix, int folderFd, std::string& why) {
    const std::string name = drawing.NameInFolder() + suffix;
    const int in =
        ::openat(drawing.JournalFolderFd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {
    }, folder{};
    if (in < 0 || ::fstat(in, &st) != 0 || ::fstat(drawing.JournalFolderFd(), &folder) != 0 ||
        !MayBePlayed(st, drawing.Examined(), folder)) {
        if (in >= 0) ::close(in);
        return true;  // gone meanwhile, or no longer one that may be played: not played
    }
    const int out = MakeEntry(folderFd, kCopyEntry + suffix, why);
    const bool ok = out >= 0 && CopyFileBytes(in, st.st_size, out, why);
    ::close(in);
    if (out >= 0) ::close(out);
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
    const int out = MakeEntry(fd, kCopyEntry, why);
    bool ok = out >= 0 && drawing.CopyInto(out, why);
    if (out >= 0) ::close(out);
    for (const std::string& suffix : journals) ok = ok && CopyJournal(drawing, suffix, fd, why);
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
