// What stands beside a drawing at the names of its journal and its log (see Journals.h).
#include "kestrum/opening/Journals.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrum_opening {

namespace {
const char* const kJournalSuffixes[] = {"-journal", "-wal"};
}  // namespace

std::vector<std::string> FilesAtJournalNames(int folderFd, const std::string& name) {
    std::vector<std::string> found;
    if (folderFd < 0) return found;
    for (const char* suffix : kJournalSuffixes) {
        const std::string entry = name + suffix;
        struct stat st {};
        if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_size == 0) continue;
        found.push_back(entry);
    }
    return found;
}

}  // namespace kestrum_opening
