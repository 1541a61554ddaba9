// The place a save puts its copy: the target's folder, opened once, and the target's name in it.
// Every later step names entries relative to the folder's descriptor, so that the folder's path
// (and any link on the way to it) is looked up once. What stands at the target's name is looked at
// without following a link, decides the copy's owner and permissions only when it is a file no
// other user can have put there, and can only narrow them otherwise (ModeForCopy).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrum_saving {

// The owner and permission bits the copy is to have in place.
struct CopyMode {
    mode_t mode;
    bool keepsOwner;  // give the copy owner and group (else it stays the saver's)
    uid_t owner;
    gid_t group;
};

class SaveTarget {
public:
    // Whether path names a file: not empty, and not ending in "/", "." or "..".
    static bool NamesAFile(const std::string& path);
    // The target at path, its folder open; null, with why, for a path that names no file or a
    // folder that cannot be opened.
    static std::unique_ptr<SaveTarget> Open(const std::string& path, std::string* why);
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    int FolderFd() const { return m_folderFd; }
    const std::string& Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }

    // Whether the target's name, not followed, names the file at path (followed).
    bool NamesFileAt(const char* path) const;
    // The owner and mode the copy gets: those of a regular file at the name (never followed
    // through a link) with one link, that the saver owns, in a folder that no one but the saver
    // and root may write; for root, also a user's file in a folder that no one but root and that
    // user may write, so that an administrator's save keeps a user's file theirs. A file of the
    // saver's (or that user's) with more links, or in a folder others may write, which another
    // user may have linked or renamed there, only narrows the mode a new file gets (0666 less the
    // umask), and a file of the saver's then decides no group. Anything else at the name decides
    // nothing: the copy is the saver's with 0666 less the umask.
    CopyMode ModeForCopy() const;
    // Renames entry of the folder open as fromFd over the target's name, replacing whatever file
    // or link stands there; false, with why. What stands beside the target at the names SQLite
    // gives a drawing's journal, log and log memory, when it is the drawing's own (SideFiles.h),
    // belongs to the file replaced: it is moved into fromFd first, to entry's names for the same,
    // and goes with that folder (put back when the rename fails), so that the copy never stands
    // beside a journal or log that is not its own.
    bool TakeFrom(int fromFd, const std::string& entry, std::string* why) const;
    // Flushes the folder's names to the disk.
    void Sync() const;

private:
    // Moves the target's side files that are the drawing's own into the folder open as intoFd, to
    // entry's names for them; the suffixes moved.
    std::vector<std::string> SetAsideSideFiles(int intoFd, const std::string& entry) const;
    // Moves them back.
    void PutBackSideFiles(int fromFd, const std::string& entry, const std::vector<std::string>& suffixes) const;

    SaveTarget(int folderFd, std::string folder, std::string name, std::string path);

    int m_folderFd;
    std::string m_folder;
    std::string m_name;
    std::string m_path;
};

}  // namespace kestrum_saving
