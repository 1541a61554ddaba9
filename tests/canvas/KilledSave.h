// Saves killed in the middle, as a crash or a kill would end them: each in a process of its own
// (this test program again) that ends at once (_exit) right after the step given of the save, and
// so leaves what a save killed there leaves (its private folder beside the target, and its record).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "kestrum/store/Database.h"

namespace canvas_test {

// The user a killed save runs as: root (the test's own user, where it is not root) or another.
struct Saver {
    uid_t user;
    gid_t group;
};

// Saves the document at `document` (made, when missing) to each target in turn, every save in a
// process of its own, as saver, each ended right after `step`. Whether every save got there.
bool KillSavesAt(CDatabase::CopyStep step, const Saver& saver, const std::string& document,
                 const std::vector<std::string>& targets);

}  // namespace canvas_test
