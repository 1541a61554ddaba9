// The working copies a damaged drawing is opened from where its mended copy cannot take its place
// (InPlace.cpp): on disk, in "opened-copies", a folder of this user's caches that only the user
// may enter (PrivateUserFolders.h), or of the private temporary folder where the user has no
// caches folder. Each is named after the file it was made from as that file was examined, its
// identity (media/FileIdentity.h: device, inode, size, change time), "<identity>.<n>.NAME", and is
// given that file's modification time before it is synced and named, which any write into it
// changes. A later open of the unchanged drawing finds it by its name and opens it again, while
// nothing was written into it since it was made and no store holds it; otherwise a copy is made
// under the next free name. A store holds the copy it opens by its lock of a drawing in place
// (DatabaseLocks.h), for as long as it is open; from the moment the check chooses or makes the copy
// until the store has taken that lock, the check holds it by a claim of its own (CopyClaim), so
// that no two stores open one copy. The copy goes when the canvas that opened it closes, unless
// what was painted into it is only there (PrivateCopy).
#pragma once

#include <memory>
#include <string>

#include "kestrum/opening/Findings.h"
#include "media/FileIdentity.h"

namespace kestrum_opening {

class DrawingFile;

// A private working copy held by the open about to hand it to its store: a lock of a description of
// the copy's own, on a byte of its own, held while the claim lives.
class CopyClaim {
public:
    // The claim of the file at entry of the folder open as folder, when it is the file open as fd
    // and neither another claim nor a store holds it; null otherwise.
    static std::unique_ptr<CopyClaim> Take(int folder, const std::string& entry, int fd);
    ~CopyClaim();
    CopyClaim(const CopyClaim&) = delete;
    CopyClaim& operator=(const CopyClaim&) = delete;

private:
    explicit CopyClaim(int fd) : m_fd(fd) {}
    int m_fd;
};

// The folder of the private working copies, open.
class PrivateCopiesFolder {
public:
    // The folder, made when missing; null, with why, when this user has none that only it may
    // enter.
    static std::unique_ptr<PrivateCopiesFolder> Open(std::string& why);
    ~PrivateCopiesFolder();
    PrivateCopiesFolder(const PrivateCopiesFolder&) = delete;
    PrivateCopiesFolder& operator=(const PrivateCopiesFolder&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // A copy made from drawing as it was examined, which nothing wrote into since it was made and
    // no store holds, whose findings are proved (Findings.h): open to read and write, claimed in
    // claim, its findings read into findings, its name in entry, its identity in identity; -1 when
    // there is none. Such copies whose findings cannot be proved (made under a key this process
    // cannot read) hold nobody's work, and are removed on the way.
    int Reuse(const DrawingFile& drawing, CheckFindings& findings, std::string& entry, media::FileIdentity& identity,
              std::unique_ptr<CopyClaim>& claim) const;

    // Gives the copy open as fd, written from drawing, drawing's modification time; to be synced
    // after. False, with why.
    static bool MarkAsMade(int fd, const DrawingFile& drawing, std::string& why);

    // Moves the copy open as fd, marked and synced, from the entry `from` of the folder open as
    // fromFolder to the first free name for drawing here, keeping track of its identity in placed
    // (media::changeOwnNames): the name, or "" with why.
    std::string Place(int fd, const DrawingFile& drawing, int fromFolder, const std::string& from,
                      media::FileIdentity& placed, std::string& why) const;

private:
    PrivateCopiesFolder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd;
    std::string m_path;
};

// The private working copy a canvas opened its drawing from (CheckFindings::privateCopy), removed
// when it goes: while its name still names the file the canvas opened and no store holds it, unless
// it is kept.
class PrivateCopy {
public:
    // The copy at path, as it is now (its store holds it); null when it cannot be examined.
    static std::unique_ptr<PrivateCopy> Of(const std::string& path);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // Keeps the copy, and says where it is: what was painted into it is only there.
    void Keep();

private:
    PrivateCopy(std::string path, const media::FileIdentity& identity)
        : m_path(std::move(path)), m_identity(identity) {}

    std::string m_path;
    media::FileIdentity m_identity;
    bool m_kept = false;
};

}  // namespace kestrum_opening
