// The private folder a save builds its copy in, beside the target: a folder of the saver's own,
// mode 0700, under a fresh name ".NAME.<16 random hex digits>.save" (NAME the target's name),
// reached only through its descriptor from the moment it is made, and noted in a private record
// of the save while the save runs (SaveRecord.h). No other user can name, open or replace
// anything in it, so the copy can only be the file the save made. Every file in it is made through
// CopyFile. The folder goes, with the copy and the files kept beside it, when the save ends; a save that was killed
// leaves it, and the next save to the same target finds it through its record and removes it (PrivateSaveFolder.cpp
// says how, and what it leaves alone).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "kestrum/saving/SaveRecord.h"
#include "kestrum/saving/SaveTarget.h"

namespace kestrum_saving {

class PrivateSaveFolder {
public:
    // A new private folder beside the target; null, with why, when none can be made.
    static std::unique_ptr<PrivateSaveFolder> Make(const SaveTarget& target, std::string* why);
    // Removes the copy (when it did not take its place) and SQLite's files beside it, then the
    // folder (when its name still names it).
    ~PrivateSaveFolder();
    PrivateSaveFolder(const PrivateSaveFolder&) = delete;
    PrivateSaveFolder& operator=(const PrivateSaveFolder&) = delete;

    int Fd() const { return m_fd; }
    // Its path beside the target, for messages (nothing opens it by that path).
    std::string Path() const;

    // The steps of the removal of a killed save's folder, after which steps are told, with the
    // folder's path: it is open and found to be that folder, holding only the save's files; those
    // are removed, and the folder is about to be.
    enum class LeftoverStep { Found, Emptied };
    using LeftoverSteps = std::function<void(LeftoverStep, const std::string& folderPath)>;
    // Removes the private folders that saves to the target left when they were killed, as their
    // records name them: each only while it is the folder its save made and holds nothing but the
    // copy and SQLite's files beside it, and only those.
    static void RemoveLeftovers(const SaveTarget& target, const LeftoverSteps& steps = {});

private:
    friend class CopyFile;
    PrivateSaveFolder(const SaveTarget& target, std::string name, int fd, std::unique_ptr<SaveRecord> record)
        : m_target(target), m_name(std::move(name)), m_fd(fd), m_record(std::move(record)) {}
    // Notes the name of the copy about to be made in the folder (CopyFile::Make does): the one
    // file, with SQLite's files beside it, that the folder's removal (and the next save's, when
    // this one is killed) takes out of it.
    void NoteCopy(const std::string& entry);

    const SaveTarget& m_target;
    std::string m_name;
    int m_fd;
    std::unique_ptr<SaveRecord> m_record;  // null where no record can be kept
    std::string m_copyEntry;
};

// The copy a save builds in its private folder: made there (never an existing file), readable
// and writable by the saver alone until it has its place.
class CopyFile {
public:
    // The file entry made in folder (a plain name; one copy a folder); null, with why.
    static std::unique_ptr<CopyFile> Make(PrivateSaveFolder& folder, const std::string& entry, std::string* why);
    // A file kept beside the copy made in folder already, named after it with suffix, and taken out
    // of the folder with the copy (and by the next save, when this one is killed): "-journal" or
    // "-wal", one its maker puts there for SQLite to play into the copy, or "-original", the bytes
    // of a file as it was, to be moved to a second name. Null, with why.
    static std::unique_ptr<CopyFile> MakeBeside(const PrivateSaveFolder& folder, const std::string& suffix,
                                                std::string* why);
    ~CopyFile();
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;

    const std::string& Entry() const { return m_entry; }
    // The file, open to read and write.
    int Fd() const { return m_fd; }
    // Flushes what was written into the file to the disk; false, with why.
    bool Sync(std::string* why) const;
    // Gives the file the owner and mode it is to have in place; it is written and synced by then,
    // so that bits that forbid writing (a drawing its owner made read-only) take effect only now.
    // False, with why.
    bool GiveMode(const CopyMode& mode, std::string* why) const;
    // Gives the file exactly the owner, group and permission bits of the file of status original;
    // whether it has them all now, as the file's status says.
    bool GiveExactly(const struct stat& original) const;

private:
    CopyFile(std::string entry, int fd) : m_entry(std::move(entry)), m_fd(fd) {}
    // The file entry, one of the folder's, made; null, with why.
    static std::unique_ptr<CopyFile> MakeEntry(const PrivateSaveFolder& folder, const std::string& entry,
                                               std::string* why);

    std::string m_entry;
    int m_fd;
};

}  // namespace kestrum_saving
