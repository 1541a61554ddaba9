// A small disk for tests of writes that fail because the disk is full: a file system with room for
// a given number of bytes (tmpfs) mounted over a folder, in a mount namespace the calling process
// makes its own (the mounts it finds made private first, so that nothing of this one reaches
// the machine's). The namespace goes with the process: a test makes the disk in a child process
// of its own (SelfAsChild.h) and has the child copy out what the parent is to read. Where the
// process may not mount (it does not run as root), a file-size limit of the same number of bytes
// stands in (FileSizeLimit.h): no file of the process may then grow beyond it, and a document
// that has to grow fails its writes as on a full disk.
//
// Make it first thing in the child, before any thread starts: a thread started before keeps the
// mounts of the namespace it was started in.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <memory>
#include <string>

#include "FileSizeLimit.h"

namespace pelorin_test {

class SmallDisk {
public:
    SmallDisk(const std::string& folder, unsigned long long bytes) {
        const std::string size = "size=" + std::to_string(bytes);
        m_mounted = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
        if (!m_mounted) m_limit.reset(new FileSizeLimit(true, bytes));
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // True for a mounted file system, false for the file-size limit.
    bool mounted() const { return m_mounted; }
    // Gives the process its room back (the file-size limit goes), so that it can copy files off
    // the disk; a mounted disk stays as full as it is.
    void giveRoomBack() {
        if (m_limit != nullptr) m_limit->lift();
    }

private:
    bool m_mounted = false;
    std::unique_ptr<FileSizeLimit> m_limit;
};

}  // namespace pelorin_test
