// Parts of tests run as an ordinary user, so that what they check of permissions can fail on
// every machine: a test program run as root (as CI runs it) passes every permission check, and
// a file of another user can be made only there.
//
// RunAsUnprivilegedUser runs a part on a thread of its own. In a root process that thread first
// gives up root for itself alone (Linux keeps credentials per thread; the system calls are made
// directly, so that the C library does not hand them to the other threads): no supplementary
// groups, then group and user nobody. Threads it starts are nobody's too. The rest of the test
// stays root and can prepare what the part meets (files of another user, folders nobody may
// enter). Elsewhere the part runs as the program's own user on that thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace pelorin_test {

// The user and group a root process runs the part as.
constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;
// A user that is neither root, nor nobody, nor (where files of another user can be made at all)
// the one running the test: the owner of the files "of another user".
constexpr uid_t kAnotherUser = 4242;

// Whether this process runs as root, and can therefore give files to another user.
bool RunsAsRoot();

// Runs part as an ordinary user (see above) and waits for it; a root process that cannot give up
// root for it fails the test instead.
void RunAsUnprivilegedUser(const std::function<void()>& part);

// The same as user and group (not root) instead of nobody, with the supplementary groups given:
// in a root process, the part runs as them; elsewhere as the program's own user.
void RunAsUser(uid_t user, gid_t group, const std::function<void()>& part, const std::vector<gid_t>& groups = {});

// The user the part runs as: nobody in a root process, the program's own user elsewhere.
uid_t UnprivilegedUser();

// Gives path to the ordinary user the part runs as (in a root process; elsewhere it is the
// user's already), so that the part may write in a folder the test made.
void GiveToUnprivilegedUser(const std::filesystem::path& path);

}  // namespace pelorin_test
