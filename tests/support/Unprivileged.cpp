/*
 * Runs a callback on a fresh thread and waits for it, so references it captured stay valid. In a
 * root process the thread first changes its own credentials by raw system calls, and a refusal
 * becomes a test failure with the callback left unrun. Elsewhere the user and group asked for are
 * ignored.
 */
#include "Unprivileged.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace pelorin_test {

namespace {

// Gives up root for the calling thread alone, for user, group and the supplementary groups; false
// (with the reason) when the system refuses.
bool DropRootForThisThread(uid_t user, gid_t group, const std::vector<gid_t>& groups, std::string* why) {
    // The groups go first and the user last: once setresuid has taken root away, the thread may no
    // longer change its groups.
    if (syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) != 0) {
        *why = std::string("setgroups: ") + std::strerror(errno);
        return false;
    }
    if (syscall(SYS_setresgid, group, group, group) != 0) {
        *why = std::string("setresgid: ") + std::strerror(errno);
        return false;
    }
    if (syscall(SYS_setresuid, user, user, user) != 0) {
        *why = std::string("setresuid: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool RunsAsRoot() { return geteuid() == 0; }

uid_t UnprivilegedUser() { return RunsAsRoot() ? kNobodyUser : geteuid(); }

void RunAsUnprivilegedUser(const std::function<void()>& part) { RunAsUser(kNobodyUser, kNobodyGroup, part); }

void RunAsUser(uid_t user, gid_t group, const std::function<void()>& part, const std::vector<gid_t>& groups) {
    const bool root = RunsAsRoot();
    std::thread thread([&] {
        std::string why;
        if (root && !DropRootForThisThread(user, group, groups, &why)) {
            ADD_FAILURE() << "this root process cannot run a part of the test as user " << user << ": " << why;
            return;
        }
        // Catches a caller that passes user 0, for whom the drop succeeds without giving up root.
        if (geteuid() == 0) {
            ADD_FAILURE() << "the part would run as root";
            return;
        }
        part();
    });
    thread.join();
}

void GiveToUnprivilegedUser(const std::filesystem::path& path) {
    if (!RunsAsRoot()) return;
    // lchown changes a symbolic link itself, not its target.
    ASSERT_EQ(lchown(path.c_str(), kNobodyUser, kNobodyGroup), 0) << path << ": " << std::strerror(errno);
}

}  // namespace pelorin_test
