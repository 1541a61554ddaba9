// The place a save puts its copy: the target's folder, opened once, and the target's name in it.
// Every later step names entries relative to the folder's descriptor, so that the folder's path
// (and any link on the way to it) is looked up once. What stands at the target's name is looked at
// without following a link, and decides the copy's owner and permissions only when it is a file
// no other user can have put there (SaveTarget.cpp).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace kestrum_store {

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
    // through a link) that the saver owns, or, for root, one in a folder that no user but root and
    // the file's owner may write, so that an administrator's save keeps a user's file theirs.
    // Anything else at the name, which another user may have put there, decides nothing: the copy
    // is the saver's with 0666 less the umask.
    CopyMode ModeForCopy() const;
    // Renames entry of the folder open as fromFd over the target's name, replacing whatever file
    // or link stands there; false, with why.
    bool TakeFrom(int fromFd, const std::string& entry, std::string* why) const;
    // Flushes the folder's names to the disk.
    void Sync() const;

private:
    SaveTarget(int folderFd, std::string folder, std::string name, std::string path);

    int m_folderFd;
    std::string m_folder;
    std::string m_name;
    std::string m_path;
};

}  // namespace kestrum_store
