// A drawing's file as the check reads it: opened once, without blocking, and examined on the
// opened descriptor; everything the check reads of it afterwards (its header, its pages through
// SQLite, its bytes for a copy) is read through that descriptor, so that what was examined is what
// is read, whatever its name names meanwhile. The folder SQLite keeps its journals in is opened
// once as well (see Journals.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace kestrum_opening {

// What tells one state of a file from another: the file itself (device and inode), its size and
// when its content was last changed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;

    static FileIdentity Of(const struct stat& st);
    bool SameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool operator==(const FileIdentity& o) const { return SameFile(o) && size == o.size && modifiedNs == o.modifiedNs; }
};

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
        Unreadable,  // it cannot be opened (why says so)
    };
    // The regular file at path (a link followed, as SQLite follows it), opened to read; null, with
    // refusal and why, otherwise.
    static std::unique_ptr<DrawingFile> Open(const char* path, Refusal& refusal, std::string& why);
    ~DrawingFile();
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;

    int Fd() const { return m_fd; }
    const struct stat& Examined() const { return m_examined; }
    FileIdentity Identity() const { return FileIdentity::Of(m_examined); }
    // Its path through the descriptor (to give the very file examined a second name).
    std::string DescriptorPath() const;

    // The folder SQLite keeps the file's journals in (the file's own, every link on its path
    // resolved), open, and the file's name there; -1 when it cannot be opened or the name there
    // no longer names this file.
    int JournalFolderFd() const { return m_folderFd; }
    const std::string& NameInFolder() const { return m_name; }
    // The file's path with every link resolved ("" when it cannot be).
    const std::string& ResolvedPath() const { return m_resolved; }

    // Copies the file as examined (its examined size, no more) into the file open as out; false,
    // with why, when a read or a write fails or the file is shorter than examined.
    bool CopyInto(int out, std::string& why) const { return CopyFileBytes(m_fd, m_examined.st_size, out, why); }
    // Whether the entry of the folder open as folderFd (not followed) is a file of the caller's own
    // that holds the bytes examined (a copy of the file made earlier).
    bool CopiedAs(int folderFd, const std::string& entry) const;
    // Whether the file's content still is as examined: the same size and time of modification.
    // False, with why, when it changed (a writer was at work while it was read).
    bool Unchanged(std::string& why) const;

private:
    DrawingFile(int fd, const struct stat& examined, int folderFd, std::string resolved, std::string name)
        : m_fd(fd),
          m_examined(examined),
          m_folderFd(folderFd),
          m_resolved(std::move(resolved)),
          m_name(std::move(name)) {}

    int m_fd;
    struct stat m_examined;
    int m_folderFd;
    std::string m_resolved;
    std::string m_name;
};

// The path through which the file open as fd is reached again (a link of the system's to it).
std::string DescriptorPathOf(int fd);

}  // namespace kestrum_opening
