// A drawing's file as the check reads it: opened once, without blocking, and examined on the
// opened descriptor; everything the check reads of it afterwards (its header, its pages through
// SQLite, its bytes for a copy) is read through that descriptor, so that what was examined is what
// is read, whatever its name names meanwhile. The file's folder is opened once as well.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "media/FileIdentity.h"

namespace kestrum_opening {

// Copies size bytes of the file open as in (from its start) into the file open as out (at its
// start), both through their descriptors; false, with why, when a read or a write fails or in
// ends first.
bool CopyFileBytes(int in, off_t size, int out, std::string& why);

class DrawingFile {
public:
    enum class Refusal {
        None,
        Missing,     // nothing has the name
        NotRegular,  // a folder, FIFO, device or socket
        Unreadable,  // it cannot be opened, or made whole (why says so)
        InUse,       // another program holds it locked to write it
    };
    // The regular file at path (a link followed, as SQLite follows it), opened to read and examined
    // once its change time is behind the clock (media/FileIdentity.h: any change from then on gives
    // it another identity); null, with refusal and why, otherwise.
    static std::unique_ptr<DrawingFile> Open(const char* path, Refusal& refusal, std::string& why);
    // The file at path as Open gives it, locked to be read (LockToRead): Refusal::InUse where
    // another program holds it locked to write. Nothing is played into it: what stands beside it is
    // for the caller to judge (FilesBeside.h).
    static std::unique_ptr<DrawingFile> OpenToRead(const char* path, Refusal& refusal, std::string& why);
    // The file open as fd, a copy the check made that has no name (FilesBeside.h), opened as Open
    // opens a file (a descriptor of its own); it has no folder, and messages name it by sayAs (the
    // path of the drawing it is a copy of). Null, with why.
    static std::unique_ptr<DrawingFile> OfUnnamed(int fd, const std::string& sayAs, std::string& why);
    ~DrawingFile();
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;

    int Fd() const { return m_fd; }
    const struct stat& Examined() const { return m_examined; }
    // What the file is known to be: as examined, or as a second name this check gave it left it
    // (LinkAs). Unchanged judges by it.
    const media::FileIdentity& Identity() const { return m_identity; }
    // Its path through the descriptor (to give the very file examined a second name).
    std::string DescriptorPath() const;

    // The file's folder (every link on its path resolved), open, and the file's name there; -1 when
    // it cannot be opened or the name there no longer names this file.
    int FolderFd() const { return m_folderFd; }
    const std::string& NameInFolder() const { return m_name; }
    // The file's path with every link resolved ("" when it cannot be).
    const std::string& ResolvedPath() const { return m_resolved; }

    // Copies the file as examined (its examined size, no more) into the file open as out; false,
    // with why, when a read or a write fails or the file is shorter than examined.
    bool CopyInto(int out, std::string& why) const { return CopyFileBytes(m_fd, m_examined.st_size, out, why); }
    // Whether the entry of the folder open as folderFd (not followed) is a file of the caller's own
    // that holds the bytes examined (a copy of the file made earlier).
    bool CopiedAs(int folderFd, const std::string& entry) const;
    // Gives the very file examined the name entry in the folder open as folderFd (a hard link made
    // through the descriptor, whatever its own name names meanwhile), keeping track of it as
    // media::changeOwnNames does: the file must be unchanged right before, and what Unchanged judges
    // by from then on is its identity right after. False, with errno set, when it is not made
    // (EEXIST: the name is taken; ESTALE: the file changed before).
    bool LinkAs(int folderFd, const std::string& entry);
    // Takes back the second name entry (in the folder open as folderFd) that LinkAs gave the file,
    // keeping track of it as LinkAs does. False, with errno set, when it is not removed.
    bool UnlinkAs(int folderFd, const std::string& entry);
    // Takes SQLite's shared lock on the file, as a reader of it does, for as long as it is open here:
    // no program that takes SQLite's locks writes it meanwhile. False, with why (kDrawingInUse,
    // Connection.h), where another program holds the file locked to write it.
    bool LockToRead(std::string& why);
    // Whether the file still is as examined: the same file, size and change time (so neither
    // written to nor given times or attributes, its modification time set back included). False,
    // with why, when it changed (a writer was at work while it was read).
    bool Unchanged(std::string& why) const;

private:
    DrawingFile(int fd, const struct stat& examined, int folderFd, std::string resolved, std::string name)
        : m_fd(fd),
          m_examined(examined),
          m_identity(media::FileIdentity::of(examined)),
          m_folderFd(folderFd),
          m_resolved(std::move(resolved)),
          m_name(std::move(name)) {}

    int m_fd;
    struct stat m_examined;
    media::FileIdentity m_identity;
    int m_folderFd;
    std::string m_resolved;
    std::string m_name;
};

}  // namespace kestrum_opening
