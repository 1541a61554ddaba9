// The private record of a save in progress. Before a save makes its private folder beside the
// target (PrivateSaveFolder.h), it writes the folder's name into a record of its own in a folder
// only the saver may enter ($XDG_STATE_HOME/pelorin/saves, else ~/.local/state/pelorin/saves),
// adds the folder's device and inode once the folder is made, holds a lock on the record while it
// runs, notes the name of the copy it makes there, and removes the record when its folder is gone. A save that was
// killed leaves its record unlocked, and the next save to the same target finds the folder it left from there: without
// listing the target's folder (whatever others put in it) and without taking a folder another user
// renamed to a private folder's name for one a save made (SaveRecord.cpp says why).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "kestrum/saving/SaveTarget.h"

namespace kestrum_saving {

class SaveRecord {
public:
    // A record of a save to target that is about to make its private folder under folderName,
    // whose random digits name the record too; null where no record can be kept (the user has no
    // folder of their own for them), and the save goes on without one: a folder it leaves when
    // killed then stays.
    static std::unique_ptr<SaveRecord> Begin(const SaveTarget& target, const std::string& folderName,
                                             const std::string& digits);
    // Removes the record.
    ~SaveRecord();
    SaveRecord(const SaveRecord&) = delete;
    SaveRecord& operator=(const SaveRecord&) = delete;

    // Notes the device and inode of the folder, once it is made and open; then the name of the
    // copy made in it, before it is made.
    void NoteFolder(dev_t device, ino_t inode) const;
    void NoteCopy(const std::string& entry) const;

    // What a record a killed save left says of its private folder.
    struct Left {
        std::string folderName;
        bool identified;  // the folder was made, and its device and inode were noted
        dev_t device;
        ino_t inode;
        std::string copyEntry;  // the copy's name in it; empty when none was noted
    };
    // Calls each for every record that a killed save into the target's folder left (no running
    // save holds it), and removes the record when each answers true: when it was of this target
    // and what it noted has been dealt with.
    static void ForEachLeft(const SaveTarget& target, const std::function<bool(const Left&)>& each);

private:
    SaveRecord(int folderFd, std::string entry, int fd) : m_folderFd(folderFd), m_entry(std::move(entry)), m_fd(fd) {}

    int m_folderFd;
    std::string m_entry;
    int m_fd;
};

}  // namespace kestrum_saving
