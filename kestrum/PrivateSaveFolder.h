// The private folder a save builds its copy in, beside the target: a folder of the saver's own,
// mode 0700, under a fresh name ".NAME.<16 hex digits>.save" (NAME the target's name), reached
// only through its descriptor from the moment it is made and locked (flock) while the save runs.
// No other user can name, open or replace anything in it, so the copy can only be the file the
// save made. The folder goes, with what is in it, when the save ends; a save that was killed
// leaves it, and the next save to the same target removes it (PrivateSaveFolder.cpp says how it
// tells such a folder from another save's).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "kestrum/SaveTarget.h"

namespace kestrum_store {

class PrivateSaveFolder {
public:
    // A new private folder beside the target; null, with why, when none can be made.
    static std::unique_ptr<PrivateSaveFolder> Make(const SaveTarget& target, std::string* why);
    // Removes what is in the folder, then the folder (when its name still names it).
    ~PrivateSaveFolder();
    PrivateSaveFolder(const PrivateSaveFolder&) = delete;
    PrivateSaveFolder& operator=(const PrivateSaveFolder&) = delete;

    int Fd() const { return m_fd; }
    // Its path beside the target, for messages (nothing opens it by that path).
    std::string Path() const;

    // Removes what saves to the target that were killed left beside it: folders of the private
    // folders' names, this user's, mode 0700, that no running save holds.
    static void RemoveLeftovers(const SaveTarget& target);

private:
    PrivateSaveFolder(const SaveTarget& target, std::string name, int fd, dev_t device, ino_t inode)
        : m_target(target), m_name(std::move(name)), m_fd(fd), m_device(device), m_inode(inode) {}

    const SaveTarget& m_target;
    std::string m_name;
    int m_fd;
    dev_t m_device;
    ino_t m_inode;
};

// The copy a save builds in its private folder: made there (never an existing file), readable
// and writable by the saver alone until it has its place.
class CopyFile {
public:
    // The file entry made in folder; null, with why.
    static std::unique_ptr<CopyFile> Make(const PrivateSaveFolder& folder, const std::string& entry, std::string* why);
    ~CopyFile();
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;

    const std::string& Entry() const { return m_entry; }
    // Flushes what was written into the file to the disk; false, with why.
    bool Sync(std::string* why) const;
    // Gives the file the owner and mode it is to have in place; it is written and synced by then,
    // so that bits that forbid writing (a drawing its owner made read-only) take effect only now.
    // False, with why.
    bool GiveMode(const CopyMode& mode, std::string* why) const;

private:
    CopyFile(std::string entry, int fd) : m_entry(std::move(entry)), m_fd(fd) {}

    std::string m_entry;
    int m_fd;
};

}  // namespace kestrum_store
