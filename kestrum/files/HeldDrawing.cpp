// The file the store opens, held open since the check (see HeldDrawing.h).
#include "kestrum/files/HeldDrawing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestrum/files/StoreVfs.h"

namespace kestrum_files {

// Keeps a drawing's file open through a descriptor that the HeldDrawing owns and closes at its
// end. Reopen gets a new descriptor by way of the one given, while Take adopts the given one
// itself. The identity passed in is what Unchanged later compares the open file with.
std::string DescriptorPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::unique_ptr<HeldDrawing> HeldDrawing::Reopen(int fd, std::string path, const media::FileIdentity& identity,
                                                 std::string& why, bool toWrite) {
    // (the system's link to the descriptor's file opens that file, whatever its names are now)
    const std::string held = DescriptorPathOf(fd);
    int reopened = toWrite ? ::open(held.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    // Falls back to reading only when writing is what was refused; another error, such as too many
    // open files, is reported below.
    if (!toWrite || (reopened < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)))
        reopened = ::open(held.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (reopened < 0 || ::fstat(reopened, &st) != 0 || !media::FileIdentity::of(st).sameFile(identity)) {
        // errno counts only when the open failed; a file that opened but did not pass the check is
        // reported as ESTALE.
        why = std::string("the drawing cannot be opened again: ") + std::strerror(reopened < 0 ? errno : ESTALE);
        if (reopened >= 0) ::close(reopened);
        return nullptr;
    }
    // The new descriptor passes to the object, and fd stays the caller's to close.
    return std::unique_ptr<HeldDrawing>(new HeldDrawing(reopened, std::move(path), identity));
}

// Nothing is checked here, and the caller must no longer close fd, since the destructor will.
std::unique_ptr<HeldDrawing> HeldDrawing::Take(int fd, std::string path, const media::FileIdentity& identity) {
    return std::unique_ptr<HeldDrawing>(new HeldDrawing(fd, std::move(path), identity));
}

HeldDrawing::~HeldDrawing() { ::close(m_fd); }

std::string HeldDrawing::StoreName() const { return StoreDrawingName(m_path, m_fd); }

bool HeldDrawing::Unchanged(std::string& why) const {
    if (m_identity.unchangedAt(m_fd)) return true;
    why =
        "the drawing changed after it was checked (a program wrote it, or put another file at its name); open it "
        "again";
    return false;
}

}  // namespace kestrum_files
