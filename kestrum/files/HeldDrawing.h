// The file the store opens, held open by the check from the moment it examined it (the drawing
// itself, or the empty file a new drawing begins in) or made it (the working copy it put in the
// file's place or in the opener's private folder). The store reads and writes this very file
// through its descriptor (StoreDrawingName, StoreVfs.h), never a file that took its name
// meanwhile, and opens it only while it is as the check left it.
#pragma once

#include <memory>
#include <string>

#include "media/FileIdentity.h"

namespace kestrum_files {

class HeldDrawing {
public:
    // The file open as fd (to read, say) opened again through that descriptor to read and write it
    // (to read only, where this process may not write it, or toWrite is false); path is what
    // SQLite names it by (its journals are named after it), identity what the check left it as.
    // Null, with why.
    static std::unique_ptr<HeldDrawing> Reopen(int fd, std::string path, const media::FileIdentity& identity,
                                               std::string& why, bool toWrite = true);
    // The file open as fd to read and write, the descriptor taken.
    static std::unique_ptr<HeldDrawing> Take(int fd, std::string path, const media::FileIdentity& identity);
    ~HeldDrawing();
    HeldDrawing(const HeldDrawing&) = delete;
    HeldDrawing& operator=(const HeldDrawing&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // The name to hand sqlite3_open_v2, with SQLITE_OPEN_URI, and the store's file layer.
    std::string StoreName() const;
    // Whether the file is as the check left it: the same file, size and change time (neither
    // written nor given another name or attributes since). False, with why, otherwise.
    bool Unchanged(std::string& why) const;
    // The same file opened again through the descriptor, as a description of its own (its locks
    // its own: LockDrawingInPlace, or a connection that reads beside the store's), to read and
    // write or to read only. Null, with why.
    std::unique_ptr<HeldDrawing> Again(bool toWrite, std::string& why) const {
        return Reopen(m_fd, m_path, m_identity, why, toWrite);
    }

private:
    HeldDrawing(int fd, std::string path, const media::FileIdentity& identity)
        : m_fd(fd), m_path(std::move(path)), m_identity(identity) {}

    int m_fd;
    std::string m_path;
    media::FileIdentity m_identity;
};

// The path through which the file open as fd is reached again (a link of the system's to it).
std::string DescriptorPathOf(int fd);

}  // namespace kestrum_files
